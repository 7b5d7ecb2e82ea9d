// Which bytes of guest memory hold a texture. Decoding, hashing and watching all ask here, so that
// no byte is decoded without being checked for changes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "native/xenos/texture_fetch.h"

namespace sarn::native {

inline constexpr uint32_t kMaxMipLevels = 16;
// Of level 0 and of the mip chain, each.
inline constexpr uint64_t kMaxTextureRangeBytes = 64 << 20;

// One mip level. Positions and sizes count blocks.
struct StoredLevel {
  uint32_t address = 0;
  uint64_t bytes = 0;  // What may be read from the address; blocks beyond it count as zero.
  uint32_t left = 0;   // Not 0 inside a packed mip tail.
  uint32_t top = 0;
  uint32_t columns = 0;
  uint32_t rows = 0;
  uint32_t pitch = 0;
};

struct TextureStorage {
  uint32_t block_width = 1;  // Texels.
  uint32_t block_height = 1;
  uint32_t block_bytes_log2 = 0;
  bool tiled = false;
  bool is_volume = false;
  uint32_t slices = 1;
  uint32_t rows_per_slice = 0;
  uint32_t level_count = 1;
  std::array<StoredLevel, kMaxMipLevels> levels{};
};

// The levels that are decoded of a 1D, 2D or 3D texture. Empty for an invalid constant, a cube or
// stacked texture, and one that is too large. The levels may reach past guest memory.
std::optional<TextureStorage> LocateTexture(const TextureFetch& fetch);

struct GuestRange {
  uint32_t address = 0;
  uint32_t bytes = 0;
};

struct TextureRanges {
  GuestRange base;
  GuestRange mips;  // Empty without a mip address.
};

// Covers every byte that decoding reads, the padding of tiles and the packed mip tail included.
// Empty for an invalid constant and for one without a level 0.
std::optional<TextureRanges> GuestTextureRanges(const TextureFetch& fetch);

}  // namespace sarn::native
