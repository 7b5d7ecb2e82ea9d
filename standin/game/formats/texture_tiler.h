// The game's texture encoder: lays host-order blocks out as the console's GPU wants them (tiled
// or linear, byte-swapped, with a mip chain) and describes the result in a fetch constant.
// It shares no code with the host's decoder, so tests use it to make their input.
#pragma once

#include <stdint.h>

namespace game {

enum class TextureFormat : uint32_t {
  k8 = 2,
  k1555 = 3,
  k565 = 4,
  k8888 = 6,
  k2101010 = 7,
  k88 = 10,
  k4444 = 15,
  kDxt1 = 18,
  kDxt23 = 19,
  kDxt45 = 20,
  k248 = 22,
  k248Float = 23,
  k16 = 24,
  k1616 = 25,
  k16161616 = 26,
  k16Expand = 27,
  k1616Expand = 28,
  k16161616Expand = 29,
  k16Float = 30,
  k1616Float = 31,
  k16161616Float = 32,
  k32Float = 36,
  k3232Float = 37,
  k32323232Float = 38,
  kDxn = 49,
  k8888As16161616 = 50,
  kDxt1As16161616 = 51,
  kDxt23As16161616 = 52,
  kDxt45As16161616 = 53,
  k2101010As16161616 = 54,
  kDxt5A = 59,
  k8888GammaEdram = 62,
};

enum class Endian : uint32_t { kNone, k8In16, k8In32, k16In32 };
enum class Filter : uint32_t { kPoint, kLinear };
enum class AddressMode : uint32_t { kRepeat, kMirror, kClamp };

// Four 3-bit selectors, red's first: 0-3 a channel, 4 zero, 5 one.
inline constexpr uint32_t kIdentitySwizzle = 0x688;

struct TextureDesc {
  TextureFormat format = TextureFormat::k8888;
  uint32_t width = 1;
  uint32_t height = 1;
  uint32_t depth = 1;  // Above 1: a volume, which has one level.
  uint32_t levels = 1;
  Endian endian = Endian::k8In32;
  bool tiled = true;
  bool packed_mips = false;  // Levels of 16 texels and less share one tile.
  uint32_t swizzle = kIdentitySwizzle;
  Filter filter = Filter::kPoint;
  AddressMode address = AddressMode::kClamp;
};

struct BlockShape {
  uint32_t edge;  // Texels along each side.
  uint32_t bytes;
};

constexpr BlockShape BlockOf(TextureFormat format) {
  using enum TextureFormat;
  switch (format) {
    case k8:
      return {1, 1};
    case k1555:
    case k565:
    case k88:
    case k4444:
    case k16:
    case k16Expand:
    case k16Float:
      return {1, 2};
    case k16161616:
    case k16161616Expand:
    case k16161616Float:
    case k3232Float:
      return {1, 8};
    case k32323232Float:
      return {1, 16};
    case kDxt1:
    case kDxt1As16161616:
    case kDxt5A:
      return {4, 8};
    case kDxt23:
    case kDxt45:
    case kDxn:
    case kDxt23As16161616:
    case kDxt45As16161616:
      return {4, 16};
    default:
      return {1, 4};
  }
}

struct FetchConstant {
  uint32_t words[6];  // Host order.
};

// Where the blocks of one texture lie. Level 0 is in the base allocation, every other level in the
// mip allocation; both start on a 4 KiB boundary.
class TextureTiler {
 public:
  constexpr explicit TextureTiler(const TextureDesc& desc)
      : desc_(desc), block_(BlockOf(desc.format)) {}

  // Sizes of the two allocations, padding included.
  constexpr uint32_t BaseBytes() const { return RoundUp(StoredBytes(0), kPageBytes); }
  constexpr uint32_t MipBytes() const {
    if (desc_.levels == 1) return 0;
    const uint32_t last = Holder(desc_.levels - 1);
    return RoundUp(LevelStart(last), kPageBytes) + RoundUp(StoredBytes(last), kPageBytes);
  }

  constexpr uint32_t BlocksAcross(uint32_t level) const { return Blocks(desc_.width >> level); }
  constexpr uint32_t BlocksDown(uint32_t level) const { return Blocks(desc_.height >> level); }

  // Offset of a block from the start of its level's allocation, before the byte swap.
  constexpr uint32_t BlockOffset(uint32_t level, uint32_t x, uint32_t y, uint32_t z = 0) const {
    return Offset(Place(level), x, y, z);
  }

  // Stores `block_at(x, y, z)`, a value of one block's size in host order, for the block rows
  // [first_row, end_row) of a level.
  template <typename BlockAt>
  void Fill(uint8_t* allocation, uint32_t level, BlockAt block_at, uint32_t first_row = 0,
            uint32_t end_row = UINT32_MAX) const {
    ForEachBlock(level, first_row, end_row, [&](const BlockPlace& at) {
      const auto block = block_at(at.x, at.y, at.z);
      StoreSwapped(allocation, at, &block, sizeof block);
    });
  }

  // Stores a whole level from tightly packed host-order blocks: rows, then slices.
  void WriteLevel(uint8_t* allocation, uint32_t level, const void* blocks) const {
    const auto* next = static_cast<const uint8_t*>(blocks);
    ForEachBlock(level, 0, UINT32_MAX, [&](const BlockPlace& at) {
      StoreSwapped(allocation, at, next, block_.bytes);
      next += block_.bytes;
    });
  }

  constexpr FetchConstant Fetch(uint32_t base_address, uint32_t mip_address = 0) const {
    constexpr uint32_t kTextureKind = 2;
    const auto address = static_cast<uint32_t>(desc_.address);
    const auto filter = static_cast<uint32_t>(desc_.filter);
    const uint32_t pitch_texels = Pitch(0) * block_.edge;
    const uint32_t w = desc_.width - 1, h = desc_.height - 1, d = desc_.depth - 1;
    return {{
        kTextureKind | address << 10 | address << 13 | address << 16 | pitch_texels / 32 << 22 |
            uint32_t{desc_.tiled} << 31,
        static_cast<uint32_t>(desc_.format) | static_cast<uint32_t>(desc_.endian) << 6 |
            base_address,
        IsVolume() ? w | h << 11 | d << 22 : w | h << 13,
        desc_.swizzle << 1 | filter << 19 | filter << 21 | filter << 23,
        (desc_.levels - 1) << 6,
        (IsVolume() ? 2u : 1u) << 9 | uint32_t{desc_.packed_mips} << 11 | mip_address,
    }};
  }

 private:
  static constexpr uint32_t kPageBytes = 4096;
  static constexpr uint32_t kTileEdge = 32;
  static constexpr uint32_t kTailEdge = 16;

  // A level inside the surface that holds it, in blocks.
  struct Placement {
    uint32_t start, pitch, rows, left, top;
  };

  static constexpr uint32_t RoundUp(uint32_t value, uint32_t step) {
    return (value + step - 1) / step * step;
  }
  static constexpr uint32_t PowerOfTwoAbove(uint32_t value) {
    uint32_t power = 1;
    while (power < value) power *= 2;
    return power;
  }
  // Opens a gap of `count` bits at bit `at` and puts the low bits of `field` there.
  static constexpr uint32_t Splice(uint32_t value, uint32_t at, uint32_t count, uint32_t field) {
    const uint32_t below = value % (1u << at);
    return (value - below) << count | field % (1u << count) << at | below;
  }

  constexpr bool IsVolume() const { return desc_.depth > 1; }
  constexpr uint32_t Blocks(uint32_t texels) const {
    return texels == 0 ? 1 : (texels + block_.edge - 1) / block_.edge;
  }
  // Mip levels are stored as if the texture's sides were powers of two.
  constexpr uint32_t StoredSide(uint32_t side, uint32_t level) const {
    return level == 0 ? side : PowerOfTwoAbove(side) >> level;
  }
  constexpr uint32_t Pitch(uint32_t level) const {
    return RoundUp(Blocks(StoredSide(desc_.width, level)), kTileEdge);
  }
  constexpr uint32_t Rows(uint32_t level) const {
    return RoundUp(Blocks(StoredSide(desc_.height, level)), kTileEdge);
  }
  constexpr uint32_t StoredBytes(uint32_t level) const {
    const uint32_t bytes =
        Pitch(level) * Rows(level) * block_.bytes * (IsVolume() ? RoundUp(desc_.depth, 4) : 1);
    // A page takes four tiles of one-byte blocks, or two of two-byte blocks, side by side: a level
    // that does not fill its pages leaves gaps among its tiles, and the next level starts after.
    return desc_.tiled && level > 0 ? RoundUp(bytes, kPageBytes) : bytes;
  }
  constexpr uint32_t LevelStart(uint32_t level) const {
    return level <= 1 ? 0 : LevelStart(level - 1) + StoredBytes(level - 1);
  }

  constexpr bool InTail(uint32_t level) const {
    return desc_.packed_mips && (StoredSide(desc_.width, level) <= kTailEdge ||
                                 StoredSide(desc_.height, level) <= kTailEdge);
  }
  // The level whose surface holds this one: itself, or the first of the packed tail.
  constexpr uint32_t Holder(uint32_t level) const {
    return level > 1 && InTail(level - 1) ? Holder(level - 1) : level;
  }

  constexpr Placement Place(uint32_t level) const {
    Placement place{LevelStart(Holder(level)), Pitch(level), Rows(level), 0, 0};
    if (InTail(level)) {
      // The tail's first three levels line up along the short side, the rest along the long one.
      const uint32_t rank = level - Holder(level);
      const bool wide = PowerOfTwoAbove(desc_.width) > PowerOfTwoAbove(desc_.height);
      const uint32_t texels = kTailEdge >> (rank < 3 ? rank : rank - 2);
      (wide == (rank < 3) ? place.top : place.left) = texels / block_.edge;
    }
    return place;
  }

  constexpr uint32_t Offset(const Placement& place, uint32_t x, uint32_t y, uint32_t z) const {
    x += place.left;
    y += place.top;
    if (!desc_.tiled) return place.start + ((z * place.rows + y) * place.pitch + x) * block_.bytes;

    // Tiling is a shuffle of address bits: count in runs of eight blocks, then splice in the row's
    // parity and the memory bank.
    const uint32_t tiles_across = place.pitch / kTileEdge;
    uint32_t run = (y / 32 * tiles_across + x / 32) * 8 + y / 2 % 8;
    uint32_t bank_flip = y / 8, half = y / 16;
    if (IsVolume()) {
      const uint32_t tile = (z / 4 * (place.rows / 16) + y / 16) * tiles_across + x / 32;
      run = (tile * 4 + z % 4) * 4 + y / 2 % 4;
      bank_flip = half = y / 8 + z / 4;
    }
    uint32_t offset = Splice((run * 8 + x % 8) * block_.bytes, 4, 1, y);
    offset = Splice(offset, 6, 2, x / 8 + 2 * bank_flip);
    return place.start + Splice(offset, 11, 1, half);
  }

  // A block of a level, and where it is stored.
  struct BlockPlace {
    const Placement& place;
    uint32_t across;  // Blocks in its row.
    uint32_t x, y, z;
    uint32_t offset;
  };

  template <typename Visit>
  void ForEachBlock(uint32_t level, uint32_t first_row, uint32_t end_row, Visit visit) const {
    const Placement place = Place(level);
    const uint32_t across = BlocksAcross(level);
    if (end_row > BlocksDown(level)) end_row = BlocksDown(level);
    for (uint32_t z = 0; z < desc_.depth; ++z) {
      for (uint32_t y = first_row; y < end_row; ++y) {
        for (uint32_t x = 0; x < across; ++x) {
          visit(BlockPlace{place, across, x, y, z, Offset(place, x, y, z)});
        }
      }
    }
  }

  // The GPU swaps a row of blocks as it reads it, in whole units of the endian mode (two bytes or
  // four): byte i of the row trades places with byte i ^ 1, 3 or 2. A part at the end of the row
  // that is shorter than a unit stays as it is, so a row of one or two bytes is never swapped.
  void StoreSwapped(uint8_t* allocation, const BlockPlace& at, const void* block,
                    uint32_t bytes) const {
    constexpr uint32_t kUnitBytes[] = {1, 2, 4, 4};
    constexpr uint32_t kFlips[] = {0, 1, 3, 2};
    const uint32_t mode = static_cast<uint32_t>(desc_.endian);
    const uint32_t swapped_bytes = at.across * bytes / kUnitBytes[mode] * kUnitBytes[mode];
    for (uint32_t i = 0; i < bytes; ++i) {
      const uint32_t in_row = at.x * bytes + i;
      const uint32_t to = in_row < swapped_bytes ? in_row ^ kFlips[mode] : in_row;
      const uint32_t column = to / bytes;
      const uint32_t offset = column == at.x ? at.offset : Offset(at.place, column, at.y, at.z);
      allocation[offset + to % bytes] = static_cast<const uint8_t*>(block)[i];
    }
  }

  TextureDesc desc_;
  BlockShape block_;
};

// Blocks in host order.

constexpr uint32_t Texel8888(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha = 255) {
  return red | green << 8 | blue << 16 | alpha << 24;
}

// An end point of a DXT colour block, from 8-bit channels.
constexpr uint16_t DxtColor(uint32_t red, uint32_t green, uint32_t blue) {
  return static_cast<uint16_t>(red / 8 << 11 | green / 4 << 5 | blue / 8);
}

// `selectors` holds two bits a texel, row by row: 0 picks the first colour, 1 the second.
constexpr uint64_t Dxt1Block(uint16_t first, uint16_t second, uint32_t selectors) {
  return first | uint64_t{second} << 16 | uint64_t{selectors} << 32;
}

}  // namespace game
