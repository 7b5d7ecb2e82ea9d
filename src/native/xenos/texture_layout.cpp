/*
 * Decodes a texture fetch constant into sizes and addresses, and computes where a block lies in
 * tiled memory. TextureInfo::Prepare fills the info in stages, since later ones read what earlier
 * ones set; GetMipExtent and GetMipLocation then answer for single levels from that info. The size
 * of the mip data and the address of a level come from similar walks over padded levels that stop
 * at the packed tail, so a change to one concerns the other. The functions of texture_util do not
 * use TextureInfo: they work on block positions and pitches alone.
 */
#include "native/xenos/texture_layout.h"

#include <algorithm>
#include <bit>
#include <iterator>

namespace quor::graphics {
namespace {

using xenos::DataDimension;
using enum FormatInfo::Kind;

#define FORMAT(name) xenos::TextureFormat::name, #name
// Indexed by the value of the format, so the rows have to stay in the order of the enum. Bits are
// per texel: a DXT1 block takes 4 x 4 x 4 / 8 = 8 bytes.
constexpr FormatInfo kFormats[] = {
    {FORMAT(k_1_REVERSE), kUncompressed, 1, 1, 1},
    {FORMAT(k_1), kUncompressed, 1, 1, 1},
    {FORMAT(k_8), kResolvable, 1, 1, 8},
    {FORMAT(k_1_5_5_5), kResolvable, 1, 1, 16},
    {FORMAT(k_5_6_5), kResolvable, 1, 1, 16},
    {FORMAT(k_6_5_5), kResolvable, 1, 1, 16},
    {FORMAT(k_8_8_8_8), kResolvable, 1, 1, 32},
    {FORMAT(k_2_10_10_10), kResolvable, 1, 1, 32},
    {FORMAT(k_8_A), kResolvable, 1, 1, 8},
    {FORMAT(k_8_B), kResolvable, 1, 1, 8},
    {FORMAT(k_8_8), kResolvable, 1, 1, 16},
    {FORMAT(k_Cr_Y1_Cb_Y0_REP), kCompressed, 2, 1, 16},
    {FORMAT(k_Y1_Cr_Y0_Cb_REP), kCompressed, 2, 1, 16},
    {FORMAT(k_16_16_EDRAM), kUncompressed, 1, 1, 32},
    {FORMAT(k_8_8_8_8_A), kResolvable, 1, 1, 32},
    {FORMAT(k_4_4_4_4), kResolvable, 1, 1, 16},
    {FORMAT(k_10_11_11), kResolvable, 1, 1, 32},
    {FORMAT(k_11_11_10), kResolvable, 1, 1, 32},
    {FORMAT(k_DXT1), kCompressed, 4, 4, 4},
    {FORMAT(k_DXT2_3), kCompressed, 4, 4, 8},
    {FORMAT(k_DXT4_5), kCompressed, 4, 4, 8},
    {FORMAT(k_16_16_16_16_EDRAM), kUncompressed, 1, 1, 64},
    {FORMAT(k_24_8), kUncompressed, 1, 1, 32},
    {FORMAT(k_24_8_FLOAT), kUncompressed, 1, 1, 32},
    {FORMAT(k_16), kResolvable, 1, 1, 16},
    {FORMAT(k_16_16), kResolvable, 1, 1, 32},
    {FORMAT(k_16_16_16_16), kResolvable, 1, 1, 64},
    {FORMAT(k_16_EXPAND), kUncompressed, 1, 1, 16},
    {FORMAT(k_16_16_EXPAND), kUncompressed, 1, 1, 32},
    {FORMAT(k_16_16_16_16_EXPAND), kUncompressed, 1, 1, 64},
    {FORMAT(k_16_FLOAT), kResolvable, 1, 1, 16},
    {FORMAT(k_16_16_FLOAT), kResolvable, 1, 1, 32},
    {FORMAT(k_16_16_16_16_FLOAT), kResolvable, 1, 1, 64},
    {FORMAT(k_32), kUncompressed, 1, 1, 32},
    {FORMAT(k_32_32), kUncompressed, 1, 1, 64},
    {FORMAT(k_32_32_32_32), kUncompressed, 1, 1, 128},
    {FORMAT(k_32_FLOAT), kResolvable, 1, 1, 32},
    {FORMAT(k_32_32_FLOAT), kResolvable, 1, 1, 64},
    {FORMAT(k_32_32_32_32_FLOAT), kResolvable, 1, 1, 128},
    {FORMAT(k_32_AS_8), kCompressed, 4, 1, 8},
    {FORMAT(k_32_AS_8_8), kCompressed, 2, 1, 16},
    {FORMAT(k_16_MPEG), kUncompressed, 1, 1, 16},
    {FORMAT(k_16_16_MPEG), kUncompressed, 1, 1, 32},
    {FORMAT(k_8_INTERLACED), kUncompressed, 1, 1, 8},
    {FORMAT(k_32_AS_8_INTERLACED), kCompressed, 4, 1, 8},
    {FORMAT(k_32_AS_8_8_INTERLACED), kCompressed, 1, 1, 16},
    {FORMAT(k_16_INTERLACED), kUncompressed, 1, 1, 16},
    {FORMAT(k_16_MPEG_INTERLACED), kUncompressed, 1, 1, 16},
    {FORMAT(k_16_16_MPEG_INTERLACED), kUncompressed, 1, 1, 32},
    {FORMAT(k_DXN), kCompressed, 4, 4, 8},
    {FORMAT(k_8_8_8_8_AS_16_16_16_16), kResolvable, 1, 1, 32},
    {FORMAT(k_DXT1_AS_16_16_16_16), kCompressed, 4, 4, 4},
    {FORMAT(k_DXT2_3_AS_16_16_16_16), kCompressed, 4, 4, 8},
    {FORMAT(k_DXT4_5_AS_16_16_16_16), kCompressed, 4, 4, 8},
    {FORMAT(k_2_10_10_10_AS_16_16_16_16), kResolvable, 1, 1, 32},
    {FORMAT(k_10_11_11_AS_16_16_16_16), kResolvable, 1, 1, 32},
    {FORMAT(k_11_11_10_AS_16_16_16_16), kResolvable, 1, 1, 32},
    {FORMAT(k_32_32_32_FLOAT), kUncompressed, 1, 1, 96},
    {FORMAT(k_DXT3A), kCompressed, 4, 4, 4},
    {FORMAT(k_DXT5A), kCompressed, 4, 4, 4},
    {FORMAT(k_CTX1), kCompressed, 4, 4, 4},
    {FORMAT(k_DXT3A_AS_1_1_1_1), kCompressed, 4, 4, 4},
    {FORMAT(k_8_8_8_8_GAMMA_EDRAM), kUncompressed, 1, 1, 32},
    {FORMAT(k_2_10_10_10_FLOAT_EDRAM), kUncompressed, 1, 1, 32},
};
#undef FORMAT
// Checks the count only: two swapped rows would still compile and give each format the other's
// entry.
static_assert(std::size(kFormats) == 64);

// Levels whose shorter side is at most this many texels share one tile.
constexpr uint32_t kPackedTailSize = 16;

void DecodeSize(const xenos::gpu_texture_fetch_t& fetch, TextureInfo& info) {
  info.dimension = fetch.Dimension();
  if (info.dimension == DataDimension::k1D) {
    // Height and depth keep the zeros from Prepare, which makes the texture a single row.
    info.dimension = DataDimension::k2D;
    info.width_minus_1 = fetch.Field(2, 0, 24);
  } else if (info.dimension == DataDimension::k3D) {
    info.width_minus_1 = fetch.Field(2, 0, 11);
    info.height_minus_1 = fetch.Field(2, 11, 11);
    info.depth_minus_1 = fetch.Field(2, 22, 10);
  } else {
    info.width_minus_1 = fetch.Field(2, 0, 13);
    info.height_minus_1 = fetch.Field(2, 13, 13);
    info.is_stacked = info.dimension == DataDimension::k2D && fetch.Stacked();
    if (info.is_stacked || info.dimension == DataDimension::kCube) {
      info.depth_minus_1 = fetch.Field(2, 26, 6);
    }
  }
}

// The last level of a chain ends with its last visible row; the others take their padding too.
uint64_t LevelBytes(const TextureInfo& info, const TextureExtent& extent, bool padded) {
  const uint32_t rows = padded ? extent.block_pitch_v : extent.block_height;
  return uint64_t{info.format_info()->bytes_per_block()} * extent.block_pitch_h * rows *
         extent.depth;
}

uint32_t SizeOrTooLarge(uint64_t bytes) {
  return static_cast<uint32_t>(std::min<uint64_t>(bytes, TextureInfo::kSizeTooLarge));
}

bool InPackedTail(const TextureInfo& info, uint32_t level) {
  // The shorter side is padded to a power of two first: 100 texels count as 128, so the tail
  // starts at level 3, where 128 >> 3 is 16.
  return info.has_packed_mips &&
         std::bit_ceil(std::min(info.width(), info.height())) >> level <= kPackedTailSize;
}

uint64_t MipChainBytes(const TextureInfo& info) {
  uint64_t bytes = 0;
  // Level 0 has an address of its own and is not counted here. LayOutMemory calls this only with a
  // mip_max_level of at least 1.
  for (uint32_t level = std::max(info.mip_min_level, 1u);
       level < info.mip_max_level && !InPackedTail(info, level); ++level) {
    bytes += LevelBytes(info, info.GetMipExtent(level, true), true);
  }
  // The level at which the loop stopped is then left out. Without packing it is the last one, and
  // is added unpadded.
  if (info.has_packed_mips) return bytes;
  return bytes + LevelBytes(info, info.GetMipExtent(info.mip_max_level, true), false);
}

void LayOutMemory(uint32_t base, uint32_t mip, TextureInfo& info) {
  const bool has_level_0 = info.mip_min_level == 0;
  if (has_level_0 && base != 0) {
    info.base_address = base;
    info.base_size = SizeOrTooLarge(LevelBytes(info, info.extent, false));
  }
  // mip_address stays 0 here, which Prepare takes as the sign that level 0 is the only one.
  if (has_level_0 && (info.mip_max_level == 0 || base == mip)) return;
  info.mip_address = !has_level_0 && mip == 0 ? base : mip;
  info.mip_size = SizeOrTooLarge(MipChainBytes(info));
}

struct TileOffset {
  uint32_t x = 0;
  uint32_t y = 0;
};

// In texels. `tail_index` counts from the first level of the tail.
TileOffset PackedOffset(const TextureInfo& info, uint32_t level, uint32_t tail_index) {
  // The exponent of the padded side: 16 gives 32 - lzcnt(15) = 4, and 1 gives 0 because lzcnt(0)
  // is 32.
  const int log2_width = 32 - lzcnt((std::bit_ceil(info.width()) >> level) - 1);
  const int log2_height = 32 - lzcnt((std::bit_ceil(info.height()) >> level) - 1);
  if (std::min(log2_width, log2_height) > std::countr_zero(kPackedTailSize)) return {};
  const bool among_first_three = tail_index <= 2;
  // For 64 x 64 texels the tail starts at level 2. Levels 2, 3 and 4 lie at x = 16, 8 and 4,
  // levels 5 and 6 at y = 8 and 4. For a level wider than high the axes change places.
  const uint32_t texels = kPackedTailSize >> (among_first_three ? tail_index : tail_index - 2);
  const bool along_x = (log2_height >= log2_width) == among_first_three;
  return along_x ? TileOffset{texels, 0} : TileOffset{0, texels};
}

uint32_t TileCount(uint32_t blocks) { return (blocks + 31) >> 5; }

// Makes room in a 2D offset for the bits that choose the memory bank and pipe.
uint32_t Spread(uint32_t offset) {
  // Bits 0 to 5 stay, bits 6 to 8 move to 8 to 10, and the rest moves up to start at 12. That
  // frees bits 6, 7 and 11, which GetTiledOffset2D fills.
  return ((offset & ~0x1FFu) << 3) + ((offset & 0x1C0) << 2) + (offset & 0x3F);
}

}  // namespace

const FormatInfo* FormatInfo::Get(uint32_t format) { return &kFormats[format]; }

bool TextureInfo::Prepare(const xenos::gpu_texture_fetch_t& fetch, TextureInfo* out) {
  TextureInfo& info = *out = {};
  info.format = fetch.Format();
  info.endianness = fetch.Endianness();
  DecodeSize(fetch, info);
  info.pitch = fetch.Pitch();
  info.mip_min_level = fetch.MinMipLevel();
  info.mip_max_level = std::max(fetch.MinMipLevel(), fetch.MaxMipLevel());
  info.is_tiled = fetch.Tiled();
  info.has_packed_mips = fetch.PackedMips();
  // LayOutMemory takes the size of level 0 from this extent, so it has to be calculated first.
  info.extent = TextureExtent::Calculate(&info, true);
  LayOutMemory(fetch.BaseAddress(), fetch.MipAddress(), info);
  if (info.mip_address == 0) info.mip_max_level = 0;
  return true;
}

uint32_t TextureInfo::GetMaxMipLevels() const {
  return 32u - lzcnt(std::max({width(), height(), depth()}));
}

TextureExtent TextureInfo::GetMipExtent(uint32_t mip, bool is_guest) const {
  if (mip == 0) return extent;
  const auto reduce = [&](uint32_t size) {
    // A side of 100 at level 1 is 64 in guest memory but 50 for the host. The guest value can
    // shift down to 0.
    return is_guest ? std::bit_ceil(size) >> mip : std::max(size >> mip, 1u);
  };
  return TextureExtent::Calculate(format_info(), reduce(width()), reduce(height()), depth(),
                                  is_tiled, is_guest);
}

uint32_t TextureInfo::GetMipLocation(uint32_t mip, uint32_t* offset_x, uint32_t* offset_y,
                                     bool is_guest) const {
  *offset_x = *offset_y = 0;
  if (mip != 0 && mip_address == 0) return 0;
  uint32_t address = mip == 0 ? base_address : mip_address;
  uint32_t level = std::min(mip, 1u);
  // Adds up the padded levels before this one. It stops at the first level of the tail, whose
  // address the packed levels share.
  for (; level < mip && !InPackedTail(*this, level); ++level) {
    address += static_cast<uint32_t>(LevelBytes(*this, GetMipExtent(level, is_guest), true));
  }
  if (has_packed_mips) {
    // Level 0 of a packed texture gets an offset too if its shorter side is at most 16 texels.
    // Outside the tail the offset is 0.
    const TileOffset offset = PackedOffset(*this, mip, mip - level);
    *offset_x = offset.x / format_info()->block_width;
    *offset_y = offset.y / format_info()->block_height;
  }
  return address;
}

namespace texture_util {

uint32_t GetTiledOffset2D(int32_t x, int32_t y, uint32_t pitch, uint32_t bytes_per_block_log2) {
  const uint32_t tile =
      TileCount(pitch) * static_cast<uint32_t>(y >> 5) + static_cast<uint32_t>(x >> 5);
  const uint32_t column = static_cast<uint32_t>(x);
  const uint32_t row = static_cast<uint32_t>(y);
  // A tile holds 32 x 32 blocks, but the shift is 7 instead of 10 because Spread supplies the
  // other factor of 8: with four-byte blocks, tile 1 is 0x200 here and 0x1000 afterwards.
  const uint32_t macro = tile << (bytes_per_block_log2 + 7);
  const uint32_t micro = ((column & 7) + ((row & 0xE) << 2)) << bytes_per_block_log2;
  const uint32_t offset = macro + ((micro & ~0xFu) << 1) + (micro & 0xF) + ((row & 1) << 4);
  const uint32_t bank = ((column >> 3) + ((row & 8) >> 2)) & 3;
  // For x = 33, y = 1, pitch 64 and four-byte blocks: tile 1, offset 0x200 + 4 + 0x10 = 0x214,
  // bank 0, and so 0x1014 in the end.
  return Spread(offset) + ((row & 0x10) << 7) + (bank << 6);
}

uint32_t GetTiledOffset3D(int32_t x, int32_t y, int32_t z, uint32_t pitch, uint32_t height,
                          uint32_t bytes_per_block_log2) {
  const uint32_t column = static_cast<uint32_t>(x);
  const uint32_t row = static_cast<uint32_t>(y);
  const uint32_t slice = static_cast<uint32_t>(z);
  // Tiles are 32 x 16 x 4 blocks here. The height is rounded up to 32 rows, hence the factor of 2,
  // and each layer of four slices follows the one before.
  const uint32_t tile_row = TileCount(height) * 2 * (slice >> 2) + (row >> 4);
  const uint32_t tile = tile_row * TileCount(pitch) + (column >> 5);
  const uint32_t macro = (tile << (bytes_per_block_log2 + 6)) & 0x0FFFFFFF;
  const uint32_t micro = ((column & 7) + ((row & 6) << 2)) << bytes_per_block_log2;
  const uint32_t offset = ((row & 1) << 4) + ((slice & 3) << (bytes_per_block_log2 + 6)) +
                          (micro & 0xF) + 2 * ((micro & 0x7FFFFFF0) + 2 * macro);
  const uint32_t parity = (row >> 3) + (slice >> 2);
  const uint32_t bank = (((column >> 2) & 6) + 4 * parity) & 6;
  // Moves the bits as Spread does and puts bank and parity into bits 6, 7 and 11. With four-byte
  // blocks, x = 0, y = 0, z = 1 has offset 0x100 and ends at 0x400.
  const uint32_t middle = ((offset >> 3) & 0x38) | ((parity & 1) << 6) | bank;
  return (offset & 0x3F) | (((offset & ~0x1FFu) << 3) + (middle << 5));
}

uint32_t GetTiledAddressUpperBound2D(uint32_t right, uint32_t bottom, uint32_t pitch,
                                     uint32_t bytes_per_block_log2) {
  if (right == 0 || bottom == 0) return 0;
  // Tiles of one- and two-byte blocks interleave with their neighbours, so they span more bytes
  // than they hold.
  constexpr uint32_t kInterleavedTileSpan[] = {0xA00, 0xC00};
  // With one-byte blocks, tile 0 ends with x = 15, y = 31 at 0x800 + 0x100 + 0xC0 + 0x3F = 0x9FF,
  // though it holds only 0x400 bytes.
  const uint32_t span = bytes_per_block_log2 < 2 ? kInterleavedTileSpan[bytes_per_block_log2]
                                                 : 0x400u << bytes_per_block_log2;
  const uint32_t last_tile = ((bottom - 1) >> 5) * TileCount(pitch) + ((right - 1) >> 5);
  return Spread(last_tile << (bytes_per_block_log2 + 7)) + span;
}

}  // namespace texture_util
}  // namespace quor::graphics
