/*
 * Works out where the levels of a guest texture lie in memory and how many bytes each one spans.
 * Both entry points start with Describe, which turns away constants without a usable level 0;
 * Locate then takes the path of a volume or that of a mip chain. Both paths start from PlainLevel
 * and raise its byte count where tiling, padding or the place in a packed tail needs more.
 * GuestTextureRanges joins this with the sizes from TextureInfo, and so has an answer even for
 * some textures that LocateTexture refuses.
 */
#include "native/xenos/texture_storage.h"

#include <algorithm>
#include <bit>

namespace sarn::native {
namespace {

using quor::graphics::FormatInfo;
using quor::graphics::TextureExtent;
using quor::graphics::TextureInfo;
using quor::graphics::texture_util::GetTiledAddressUpperBound2D;

constexpr uint32_t kMaxSide2D = 8192;
constexpr uint32_t kMaxSide3D = 2048;
constexpr uint64_t kPageBytes = 4096;

std::optional<TextureInfo> Describe(const TextureFetch& fetch) {
  if (FetchBaseAddress(fetch) == 0) return std::nullopt;
  if (FormatInfo::Get(fetch.Format())->bytes_per_block() == 0) return std::nullopt;
  TextureInfo info;
  if (!TextureInfo::Prepare(fetch, &info)) return std::nullopt;
  // base_address is also 0 when the constant's lowest mip level is above 0. Past this check level
  // 0 is in use and mip_min_level is 0.
  if (info.base_address == 0 || info.base_size == 0) return std::nullopt;
  return info;
}

uint64_t ExtentBytes(const TextureExtent& extent, uint32_t rows, uint32_t block_bytes_log2) {
  return uint64_t{extent.block_pitch_h} * rows * extent.depth << block_bytes_log2;
}

uint32_t CountLevels(const TextureInfo& info) {
  if (!std::has_single_bit(info.width()) || !std::has_single_bit(info.height())) return 1;
  if (info.mip_address == 0) return 1;
  const FormatInfo& format = *info.format_info();
  const uint32_t limit =
      std::min(info.GetMaxMipLevels(), info.mip_max_level - info.mip_min_level + 1);
  uint32_t count = 1;
  uint32_t left = 0;
  uint32_t top = 0;
  // Stops before a side gets shorter than a block: 64 x 64 texels of DXT1 end with 4 x 4, which
  // makes 5 levels where GetMaxMipLevels gives 7.
  while (count < limit && info.width() >> count >= format.block_width &&
         info.height() >> count >= format.block_height &&
         info.GetMipLocation(count, &left, &top, true) != 0) {
    ++count;
  }
  return count;
}

// The level without its position in a packed tail and without the padding of tiles.
StoredLevel PlainLevel(const TextureInfo& info, const TextureStorage& storage, uint32_t index) {
  const TextureExtent extent = info.GetMipExtent(index, true);
  const uint32_t stored_rows = index == 0 ? extent.block_height : extent.block_pitch_v;
  return {.address = info.base_address,
          .bytes = ExtentBytes(extent, stored_rows, storage.block_bytes_log2),
          .columns = DivideRoundingUp(std::max(info.width() >> index, 1u), storage.block_width),
          .rows = DivideRoundingUp(std::max(info.height() >> index, 1u), storage.block_height),
          .pitch = extent.block_pitch_h};
}

StoredLevel LocateLevel(const TextureInfo& info, const TextureStorage& storage, uint32_t index) {
  StoredLevel level = PlainLevel(info, storage, index);
  // Levels in a packed tail share an address and differ in left and top, so the bytes have to
  // reach the level's far corner. A tiled 16 x 16 level of four-byte blocks at left = 16 needs
  // 4,096 bytes.
  level.address = info.GetMipLocation(index, &level.left, &level.top, true);
  const uint32_t bottom = level.top + level.rows;
  const uint64_t reach = storage.tiled
                             ? GetTiledAddressUpperBound2D(level.left + level.columns, bottom,
                                                           level.pitch, storage.block_bytes_log2)
                             : uint64_t{bottom} * level.pitch << storage.block_bytes_log2;
  level.bytes = std::max(level.bytes, reach);
  return level;
}

// A volume is stored in tiles of 32 x 16 x 4 blocks. Tiles of one-byte blocks share a page in
// pairs.
uint64_t TiledVolumeBytes(const TextureStorage& storage, const StoredLevel& level) {
  // Counts tiles as GetTiledOffset3D does, so both have to change together. For 64 x 64 x 8 blocks
  // of four bytes, the last tile row is 4 * 1 + 3 = 7, and 7 * 2 + 2 = 16 tiles take 131,072
  // bytes.
  const uint64_t tile_rows_per_layer = 2 * DivideRoundingUp(storage.rows_per_slice, 32u);
  const uint64_t last_tile_row =
      tile_rows_per_layer * ((storage.slices - 1) / 4) + (level.rows - 1) / 16;
  const uint64_t tiles =
      last_tile_row * DivideRoundingUp(level.pitch, 32u) + DivideRoundingUp(level.columns, 32u);
  return AlignUp(tiles * (32 * 16 * 4) << storage.block_bytes_log2, kPageBytes);
}

bool LocateVolume(const TextureInfo& info, TextureStorage& storage) {
  if (std::max({info.width(), info.height(), info.depth()}) > kMaxSide3D) return false;
  storage.is_volume = true;
  storage.slices = info.depth();
  storage.rows_per_slice = info.extent.block_pitch_v;
  StoredLevel& level = storage.levels[0] = PlainLevel(info, storage, 0);
  if (storage.tiled) {
    level.bytes = std::max(level.bytes, TiledVolumeBytes(storage, level));
  } else {
    // Slices are padded, so the last of them lies beyond the sum of their visible rows.
    const uint64_t rows = uint64_t{storage.slices - 1} * storage.rows_per_slice + level.rows;
    // With 4 slices of 20 visible rows padded to 32, the end is at row 3 * 32 + 20 = 116, not 80.
    level.bytes = std::max(level.bytes, rows * level.pitch << storage.block_bytes_log2);
  }
  return true;
}

bool LocateMipChain(const TextureInfo& info, TextureStorage& storage) {
  // Only a 1D texture, with its 24-bit width, can exceed this limit, as 2D sizes have 13 bits.
  // Checking before CountLevels keeps the count to 14 at most.
  if (info.is_stacked || std::max(info.width(), info.height()) > kMaxSide2D) return false;
  storage.level_count = CountLevels(info);
  for (uint32_t index = 0; index < storage.level_count; ++index) {
    storage.levels[index] = LocateLevel(info, storage, index);
  }
  return true;
}

std::optional<TextureStorage> Locate(const TextureInfo& info) {
  const FormatInfo& format = *info.format_info();
  // Sizes are formed by shifting with block_bytes_log2, which cannot express the 12-byte blocks of
  // k_32_32_32_FLOAT.
  if (!std::has_single_bit(format.bytes_per_block())) return std::nullopt;
  if (info.dimension == GuestDimension::kCube) return std::nullopt;

  TextureStorage storage = {
      .block_width = format.block_width,
      .block_height = format.block_height,
      .block_bytes_log2 = static_cast<uint32_t>(std::countr_zero(format.bytes_per_block())),
      .tiled = info.is_tiled};
  const bool located = info.dimension == GuestDimension::k3D ? LocateVolume(info, storage)
                                                             : LocateMipChain(info, storage);
  if (!located || storage.levels[0].bytes > kMaxTextureRangeBytes) return std::nullopt;
  return storage;
}

void Cover(GuestRange& range, const StoredLevel& level) {
  // The level must not start below the range, or the unsigned difference would wrap.
  // GetMipLocation starts from the range's own address and adds to it.
  const uint64_t end = level.address - range.address + level.bytes;
  range.bytes = std::max(range.bytes, static_cast<uint32_t>(end));
}

}  // namespace

std::optional<TextureStorage> LocateTexture(const TextureFetch& fetch) {
  const std::optional<TextureInfo> info = Describe(fetch);
  return info ? Locate(*info) : std::nullopt;
}

std::optional<TextureRanges> GuestTextureRanges(const TextureFetch& fetch) {
  const std::optional<TextureInfo> info = Describe(fetch);
  if (!info) return std::nullopt;
  TextureRanges ranges = {.base = {info->base_address, info->base_size},
                          .mips = {info->mip_address, info->mip_address ? info->mip_size : 0}};
  // A cube is not located and keeps the sizes from TextureInfo. Otherwise the levels widen the
  // ranges, which matters for a packed tail, as mip_size leaves it out.
  if (const std::optional<TextureStorage> storage = Locate(*info)) {
    for (uint32_t index = 0; index < storage->level_count; ++index) {
      Cover(index == 0 ? ranges.base : ranges.mips, storage->levels[index]);
    }
  }
  return ranges;
}

}  // namespace sarn::native
