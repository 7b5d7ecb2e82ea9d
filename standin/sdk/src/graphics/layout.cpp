/*
 * Works out where the texels of a guest texture lie in memory. Decode unpacks six fetch words into
 * a Texture, computes the extent of level 0 and from it the addresses and sizes of the base and
 * mip allocations. MipExtent and MipLocation then take that Texture and give the shape and the
 * address of one level. The tiled functions stand apart: they map block coordinates within one
 * tiled surface to byte offsets. Nothing here keeps state, but a Texture must have come through
 * Decode's steps before the mip functions can use its extent and addresses.
 */
#include "standin/sdk/src/graphics/layout.h"

#include <algorithm>
#include <bit>
#include <numeric>

namespace quor::layout {
namespace {

constexpr uint32_t kPaddingBlocks = 32;
constexpr uint32_t kPageBytes = 4096;
// A level whose shorter side is below this lies in the packed tail with all smaller ones.
constexpr uint32_t kSmallestUnpackedSide = 17;

// FormatOf indexes this table directly, so row n must describe format n; a row out of place would
// give another format's block size without any error.
constexpr Format kFormats[] = {
    {0, "k_1_REVERSE", 1, 1, 1, 1},
    {1, "k_1", 1, 1, 1, 1},
    {2, "k_8", 0, 1, 1, 8},
    {3, "k_1_5_5_5", 0, 1, 1, 16},
    {4, "k_5_6_5", 0, 1, 1, 16},
    {5, "k_6_5_5", 0, 1, 1, 16},
    {6, "k_8_8_8_8", 0, 1, 1, 32},
    {7, "k_2_10_10_10", 0, 1, 1, 32},
    {8, "k_8_A", 0, 1, 1, 8},
    {9, "k_8_B", 0, 1, 1, 8},
    {10, "k_8_8", 0, 1, 1, 16},
    {11, "k_Cr_Y1_Cb_Y0_REP", 2, 2, 1, 16},
    {12, "k_Y1_Cr_Y0_Cb_REP", 2, 2, 1, 16},
    {13, "k_16_16_EDRAM", 1, 1, 1, 32},
    {14, "k_8_8_8_8_A", 0, 1, 1, 32},
    {15, "k_4_4_4_4", 0, 1, 1, 16},
    {16, "k_10_11_11", 0, 1, 1, 32},
    {17, "k_11_11_10", 0, 1, 1, 32},
    {18, "k_DXT1", 2, 4, 4, 4},
    {19, "k_DXT2_3", 2, 4, 4, 8},
    {20, "k_DXT4_5", 2, 4, 4, 8},
    {21, "k_16_16_16_16_EDRAM", 1, 1, 1, 64},
    {22, "k_24_8", 1, 1, 1, 32},
    {23, "k_24_8_FLOAT", 1, 1, 1, 32},
    {24, "k_16", 0, 1, 1, 16},
    {25, "k_16_16", 0, 1, 1, 32},
    {26, "k_16_16_16_16", 0, 1, 1, 64},
    {27, "k_16_EXPAND", 1, 1, 1, 16},
    {28, "k_16_16_EXPAND", 1, 1, 1, 32},
    {29, "k_16_16_16_16_EXPAND", 1, 1, 1, 64},
    {30, "k_16_FLOAT", 0, 1, 1, 16},
    {31, "k_16_16_FLOAT", 0, 1, 1, 32},
    {32, "k_16_16_16_16_FLOAT", 0, 1, 1, 64},
    {33, "k_32", 1, 1, 1, 32},
    {34, "k_32_32", 1, 1, 1, 64},
    {35, "k_32_32_32_32", 1, 1, 1, 128},
    {36, "k_32_FLOAT", 0, 1, 1, 32},
    {37, "k_32_32_FLOAT", 0, 1, 1, 64},
    {38, "k_32_32_32_32_FLOAT", 0, 1, 1, 128},
    {39, "k_32_AS_8", 2, 4, 1, 8},
    {40, "k_32_AS_8_8", 2, 2, 1, 16},
    {41, "k_16_MPEG", 1, 1, 1, 16},
    {42, "k_16_16_MPEG", 1, 1, 1, 32},
    {43, "k_8_INTERLACED", 1, 1, 1, 8},
    {44, "k_32_AS_8_INTERLACED", 2, 4, 1, 8},
    {45, "k_32_AS_8_8_INTERLACED", 2, 1, 1, 16},
    {46, "k_16_INTERLACED", 1, 1, 1, 16},
    {47, "k_16_MPEG_INTERLACED", 1, 1, 1, 16},
    {48, "k_16_16_MPEG_INTERLACED", 1, 1, 1, 32},
    {49, "k_DXN", 2, 4, 4, 8},
    {50, "k_8_8_8_8_AS_16_16_16_16", 0, 1, 1, 32},
    {51, "k_DXT1_AS_16_16_16_16", 2, 4, 4, 4},
    {52, "k_DXT2_3_AS_16_16_16_16", 2, 4, 4, 8},
    {53, "k_DXT4_5_AS_16_16_16_16", 2, 4, 4, 8},
    {54, "k_2_10_10_10_AS_16_16_16_16", 0, 1, 1, 32},
    {55, "k_10_11_11_AS_16_16_16_16", 0, 1, 1, 32},
    {56, "k_11_11_10_AS_16_16_16_16", 0, 1, 1, 32},
    {57, "k_32_32_32_FLOAT", 1, 1, 1, 96},
    {58, "k_DXT3A", 2, 4, 4, 4},
    {59, "k_DXT5A", 2, 4, 4, 4},
    {60, "k_CTX1", 2, 4, 4, 4},
    {61, "k_DXT3A_AS_1_1_1_1", 2, 4, 4, 4},
    {62, "k_8_8_8_8_GAMMA_EDRAM", 1, 1, 1, 32},
    {63, "k_2_10_10_10_FLOAT_EDRAM", 1, 1, 1, 32},
};
// Decode takes the format from a field of six bits, so 64 rows cover each value it can hold.
static_assert(std::size(kFormats) == 64);

// `count` must be below 32, or the shift is undefined.
uint32_t Bits(uint32_t word, uint32_t first, uint32_t count) {
  return (word >> first) & ((1u << count) - 1);
}

// The smallest power of two not below `n`, for `n` of 1 or more.
uint32_t NextPowerOfTwo(uint32_t n) {
  // Taking one off first keeps exact powers as they are: 256 becomes 255 and returns to 256, while
  // 300 becomes 299, fills up to 511 and gives 512.
  n -= 1;
  for (const uint32_t shift : {1, 2, 4, 8, 16}) n |= n >> shift;
  return n + 1;
}

// 32 less the leading zero bits: 32 for 0 - 1.
uint32_t BitWidth(uint32_t value) { return 32 - std::countl_zero(value); }

// Rounds up, and counts a size of 0 as one texel: with blocks of 4, both 0 and 4 texels give 1
// block and 5 give 2. Levels shifted down to nothing rely on this.
uint32_t Blocks(uint32_t texels, uint32_t block_size) {
  return (std::max(texels, 1u) - 1) / block_size + 1;
}

// Rounds up to a multiple of `step`: 33 blocks become 64 with the default.
uint32_t Padded(uint32_t blocks, uint32_t step = kPaddingBlocks) {
  return Blocks(blocks, step) * step;
}

// The extent counts in blocks, except for pitch, height and depth. With blocks of 4 by 4, a width
// of 100 is 25 blocks, padded to 32, which makes a pitch of 128 texels.
Extent Plain(const Format& format, uint32_t width, uint32_t height, uint32_t depth) {
  Extent extent{};
  extent.block_width = Blocks(width, format.block_width);
  extent.block_height = Blocks(height, format.block_height);
  extent.block_pitch_h = Padded(extent.block_width);
  extent.block_pitch_v = Padded(extent.block_height);
  extent.pitch = extent.block_pitch_h * format.block_width;
  extent.height = std::max(height, 1u);
  extent.depth = std::max(depth, 1u);
  return extent;
}

// The bytes of a level, slices at their padded height.
uint32_t LevelBytes(const Format& format, const Extent& extent) {
  return format.BytesPerBlock() * extent.block_pitch_h * extent.block_pitch_v * extent.depth;
}

// Of a level above 0 in guest memory, where the sizes are padded to powers of two.
Extent GuestLevel(const Texture& texture, uint32_t level) {
  // The size is padded before it is halved, so a width of 300 gives 256 at level 1, not 150. The
  // offsets of the levels depend on this order.
  return LevelExtent(FormatOf(texture.format), NextPowerOfTwo(texture.Width()) >> level,
                     NextPowerOfTwo(texture.Height()) >> level, texture.Depth(), texture.is_tiled,
                     true);
}

// A texture of 256 by 64 has 128 by 32 at level 1, which stands alone, and 64 by 16 at level 2,
// which starts the packed tail.
bool IsPacked(const Texture& texture, uint32_t level) {
  const uint32_t width = std::max(NextPowerOfTwo(texture.Width()) >> level, 1u);
  const uint32_t height = std::max(NextPowerOfTwo(texture.Height()) >> level, 1u);
  return std::min(width, height) < kSmallestUnpackedSide;
}

void LayOutMemory(Texture& texture, uint32_t base, uint32_t mip) {
  const Format& format = FormatOf(texture.format);
  const uint32_t lowest = texture.mip_min_level, highest = texture.mip_max_level;
  if (lowest == 0 && base != 0) {
    texture.base_address = base;
    // Counts the visible rows of blocks rather than the padded ones, though each row is as wide as
    // the padded pitch.
    texture.base_size = format.BytesPerBlock() * texture.extent.block_height *
                        texture.extent.block_pitch_h * texture.extent.depth;
  }
  // Without levels above 0, or with both addresses equal, mip_address stays 0. Decode and
  // MipLocation take that to mean there is no mip chain.
  if (lowest == 0 && (highest == 0 || base == mip)) return;
  // A texture that starts above level 0 may carry its address in the base field alone; it then
  // serves as the mip address.
  texture.mip_address = lowest != 0 && base != 0 && mip == 0 ? base : mip;

  const uint32_t first = std::max(lowest, 1u);
  if (texture.has_packed_mips) {
    for (uint32_t level = first; level < highest && !IsPacked(texture, level); ++level) {
      texture.mip_size += LevelBytes(format, GuestLevel(texture, level));
    }
    return;
  }
  for (uint32_t level = first; level < highest; ++level) {
    texture.mip_size += LevelBytes(format, GuestLevel(texture, level));
  }
  // The last level ends at its visible rows.
  const Extent last = GuestLevel(texture, highest);
  texture.mip_size += format.BytesPerBlock() * last.block_pitch_h * last.block_height * last.depth;
}

// Where a level of the packed tail lies in its tile, in texels. `log_width` and `log_height` are
// the bit widths of the level's padded size less one.
void TailOffset(uint32_t log_width, uint32_t log_height, uint32_t steps, uint32_t& offset_x,
                uint32_t& offset_y) {
  offset_x = offset_y = 0;
  // A bit width of 5 or more means a padded side of 32 or more, which lies outside the tail. This
  // agrees with IsPacked, because the sides here are powers of two.
  if (std::min(log_width, log_height) >= 5) return;
  const bool taller = log_height >= log_width;
  // The first three steps move 16, 8 and 4 texels along the shorter axis, and later ones move 8,
  // 4, 2 and 1 along the other. A square level counts as taller, so a first one of 16 by 16 lies
  // at x = 16.
  if (steps <= 2) {
    (taller ? offset_x : offset_y) = 16 >> steps;
  } else {
    (taller ? offset_y : offset_x) = 16 >> (steps - 2);
  }
}

}  // namespace

// The number is not checked and must be below 64.
const Format& FormatOf(uint32_t number) { return kFormats[number]; }

Extent LevelExtent(const Format& format, uint32_t width, uint32_t height, uint32_t depth,
                   bool tiled, bool is_guest) {
  Extent extent = Plain(format, width, height, depth);
  // A page holds four tiles of one-byte blocks, or two of two-byte blocks, side by side.
  if (tiled && is_guest && extent.depth == 1) {
    const uint32_t row_bytes = extent.block_pitch_h * format.BytesPerBlock();
    // The fewest rows that end on a page boundary. With one-byte blocks and a pitch of 32, a row
    // has 32 bytes, so 128 rows fill a page and the height is padded to 128. With four-byte blocks
    // 32 rows are enough, and the usual padding stands.
    const uint32_t rows_of_whole_pages = kPageBytes / std::gcd(kPageBytes, row_bytes);
    extent.block_pitch_v =
        Padded(extent.block_pitch_v, std::max(rows_of_whole_pages, kPaddingBlocks));
  }
  return extent;
}

Extent BaseExtent(const Texture& texture) {
  const Format& format = FormatOf(texture.format);
  Extent extent =
      Plain(format, std::max(texture.Width(), texture.pitch), texture.Height(), texture.Depth());
  // Plain got the larger of width and pitch, which is right for the row length but not for the
  // visible part. A width of 100 with a pitch of 256 and blocks of one texel keeps block_pitch_h
  // at 256 and sets this to 100.
  extent.block_width = Blocks(texture.Width(), format.block_width);
  return extent;
}

Texture Decode(const std::array<uint32_t, 6>& fetch) {
  Texture texture{};
  texture.format = Bits(fetch[1], 0, 6);
  texture.endianness = Bits(fetch[1], 6, 2);
  const uint32_t dimension = Bits(fetch[5], 9, 2);
  const uint32_t size = fetch[2];
  // A one-dimensional texture is stored as dimension 1 too, with its height_minus_1 left at 0.
  texture.dimension = dimension == 0 ? 1 : dimension;
  switch (dimension) {
    case 0:
      texture.width_minus_1 = Bits(size, 0, 24);
      break;
    case 1:
      texture.width_minus_1 = Bits(size, 0, 13);
      // The fields hold sizes less one: 0x1FE0FF gives 255 and 255, a texture of 256 by 256.
      texture.height_minus_1 = Bits(size, 13, 13);
      // The depth bits count here just for a stacked texture; otherwise depth_minus_1 stays 0.
      if (Bits(fetch[1], 10, 1) != 0) {
        texture.depth_minus_1 = Bits(size, 26, 6);
        texture.is_stacked = true;
      }
      break;
    case 2:
      texture.width_minus_1 = Bits(size, 0, 11);
      texture.height_minus_1 = Bits(size, 11, 11);
      texture.depth_minus_1 = Bits(size, 22, 10);
      break;
    default:
      texture.width_minus_1 = Bits(size, 0, 13);
      texture.height_minus_1 = Bits(size, 13, 13);
      texture.depth_minus_1 = Bits(size, 26, 6);
      break;
  }
  // The field counts in units of 32 texels, so 8 stands for 256.
  texture.pitch = Bits(fetch[0], 22, 9) * 32;
  texture.mip_min_level = Bits(fetch[4], 2, 4);
  texture.mip_max_level = std::max(texture.mip_min_level, Bits(fetch[4], 6, 4));
  texture.is_tiled = Bits(fetch[0], 31, 1) != 0;
  texture.has_packed_mips = Bits(fetch[5], 11, 1) != 0;
  texture.extent = BaseExtent(texture);
  // The low 12 bits of both words hold other fields, such as the format and the dimension, and are
  // masked off the addresses. The extent must be set by now, since the base size is computed from
  // it.
  LayOutMemory(texture, fetch[1] & ~0xFFFu, fetch[5] & ~0xFFFu);
  if (texture.mip_max_level != 0 && texture.mip_address == 0) texture.mip_max_level = 0;
  return texture;
}

uint32_t MaxMipLevels(const Texture& texture) {
  // 256 has a bit width of 9, for the nine levels from 256 down to 1.
  return BitWidth(std::max({texture.Width(), texture.Height(), texture.Depth()}));
}

// Guest levels shrink from the size padded to a power of two, others from the true size: a width
// of 300 gives 256 or 150 at level 1. Level 0 has the same extent either way.
Extent MipExtent(const Texture& texture, uint32_t mip, bool is_guest) {
  if (mip == 0) return texture.extent;
  if (is_guest) {
    return LevelExtent(FormatOf(texture.format), NextPowerOfTwo(texture.Width()) >> mip,
                       NextPowerOfTwo(texture.Height()) >> mip, texture.Depth(), texture.is_tiled,
                       true);
  }
  return LevelExtent(FormatOf(texture.format), std::max(texture.Width() >> mip, 1u),
                     std::max(texture.Height() >> mip, 1u), texture.Depth(), texture.is_tiled,
                     false);
}

// Returns the address of the level's allocation and, for a level in the packed tail, its offset
// there in blocks. An address of 0 means the texture has no mip chain.
uint32_t MipLocation(const Texture& texture, uint32_t mip, uint32_t& offset_x, uint32_t& offset_y,
                     bool is_guest) {
  offset_x = offset_y = 0;
  const Format& format = FormatOf(texture.format);
  const uint32_t width = NextPowerOfTwo(texture.Width());
  const uint32_t height = NextPowerOfTwo(texture.Height());
  if (mip == 0) {
    if (texture.has_packed_mips) {
      TailOffset(BitWidth(width - 1), BitWidth(height - 1), 0, offset_x, offset_y);
      offset_x /= format.block_width;
      offset_y /= format.block_height;
    }
    return texture.base_address;
  }
  if (texture.mip_address == 0) return 0;

  uint32_t bytes = 0;
  uint32_t level = 1;
  for (; level < mip; ++level) {
    // All levels of the tail share the address where its first one starts, so the sum stops there.
    if (texture.has_packed_mips && IsPacked(texture, level)) break;
    bytes += LevelBytes(format, MipExtent(texture, level, is_guest));
  }
  if (texture.has_packed_mips) {
    // For 256 by 64 and mip 3, the loop adds level 1 and stops at level 2, so this is step 1. The
    // level is 32 by 8, wider than tall, and lies at y = 8. A level before the tail has step 0 and
    // a side too long for TailOffset, so its offset stays 0.
    TailOffset(BitWidth((width >> mip) - 1), BitWidth((height >> mip) - 1), mip - level, offset_x,
               offset_y);
    offset_x /= format.block_width;
    offset_y /= format.block_height;
  }
  return texture.mip_address + bytes;
}

// Returns bytes, for x, y and pitch in blocks. `macro` picks the tile of 32 by 32 blocks and
// `micro` the place within 8 by 8. With four-byte blocks and a pitch of 32, x = 9 and y = 1 give 4
// for the column, 16 for the odd row and 64 for the second group of eight columns, together 84.
uint32_t TiledOffset2D(int32_t x, int32_t y, uint32_t pitch, uint32_t bytes_per_block_log2) {
  const uint32_t s = bytes_per_block_log2;
  const uint32_t ux = static_cast<uint32_t>(x), uy = static_cast<uint32_t>(y);
  const uint32_t macro =
      (((pitch + 31) >> 5) * static_cast<uint32_t>(y >> 5) + static_cast<uint32_t>(x >> 5))
      << (s + 7);
  const uint32_t micro = ((ux & 7) + ((uy & 0xE) << 2)) << s;
  const uint32_t offset = macro + ((micro & ~0xFu) << 1) + (micro & 0xF) + ((uy & 1) << 4);
  return ((offset & ~0x1FFu) << 3) + ((offset & 0x1C0) << 2) +
         ((offset & 0x3F) | ((uy & 0x10) << 7) | ((((ux >> 3) + ((uy & 8) >> 2)) & 3) << 6));
}

// The same idea with four slices woven together, so z matters even within one tile. With four-byte
// blocks, the block at 0, 0, 1 lies at byte 1024. Pitch and height are in blocks and are rounded
// up to 32 here.
uint32_t TiledOffset3D(int32_t x, int32_t y, int32_t z, uint32_t pitch, uint32_t height,
                       uint32_t bytes_per_block_log2) {
  const uint32_t s = bytes_per_block_log2;
  const uint32_t ux = static_cast<uint32_t>(x), uy = static_cast<uint32_t>(y),
                 uz = static_cast<uint32_t>(z);
  const uint32_t macro =
      (((((height + 31) >> 5) * 2 * (uz >> 2) + (uy >> 4)) * ((pitch + 31) >> 5) + (ux >> 5))
       << (s + 6)) &
      0x0FFFFFFF;
  const uint32_t micro = ((ux & 7) + ((uy & 6) << 2)) << s;
  const uint32_t offset = ((uy & 1) << 4) + ((uz & 3) << (s + 6)) + (micro & 0xF) +
                          2 * ((micro & 0x7FFFFFF0) + 2 * macro);
  const uint32_t bank = (((ux >> 2) & 6) + 4 * ((uy >> 3) + (uz >> 2))) & 6;
  const uint32_t bit = ((uy >> 3) + (uz >> 2)) & 1;
  return (offset & 0x3F) |
         (((offset & ~0x1FFu) << 3) + ((((offset >> 3) & 0x38) | (bit << 6) | bank) << 5));
}

uint32_t TiledUpperBound2D(uint32_t right, uint32_t bottom, uint32_t pitch,
                           uint32_t bytes_per_block_log2) {
  // Must come before the subtractions below, which would wrap around for an empty area.
  if (right == 0 || bottom == 0) return 0;
  const uint32_t s = bytes_per_block_log2;
  const uint32_t last_tile = ((bottom - 1) >> 5) * ((pitch + 31) >> 5) + ((right - 1) >> 5);
  // Tiles of small blocks share a page, so one reaches further than its own bytes: 1024 one-byte
  // blocks spread over 2560 bytes. From four-byte blocks on, the reach equals the size, 4096 for
  // those.
  const uint32_t start = last_tile << (s + 7);
  // What the last macro tile reaches past its start, by block size.
  const uint32_t tail = s == 0 ? 0xA00 : s == 1 ? 0xC00 : 0x400u << s;
  // Spreads the tile's start as TiledOffset2D does, so the two must change together. The result is
  // an exclusive end: 32 by 32 four-byte blocks give 4096.
  return (start & 0x3F) + ((start & ~0x1FFu) << 3) + ((start & 0x1C0) << 2) + tail;
}

}  // namespace quor::layout
