#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "native/xenos/texture_storage.h"

namespace sarn::native {

// How many neighbours in a row also lie side by side in tiled memory, from a multiple of as many.
constexpr uint32_t TiledRunBlocks(uint32_t block_bytes_log2) {
  return std::clamp(16u >> block_bytes_log2, 1u, 8u);
}

// Reads rows of blocks out of one stored level, tiled or linear, into host byte order. Reads
// nothing outside the given bytes: what lies beyond them comes out as zeros.
class RowReader {
 public:
  RowReader(const TextureStorage& storage, const StoredLevel& level, std::span<const uint8_t> bytes,
            GuestEndian endian);

  size_t RowBytes() const { return size_t{level_.columns} << log2_; }
  // Writes RowBytes() bytes.
  void Read(uint32_t row, uint32_t slice, uint8_t* destination) const;

 private:
  // Returns the number of columns read, which are already in host order.
  uint32_t ReadWholeTiles(uint32_t row, uint8_t* destination) const;
  void GatherRuns(uint32_t first_column, uint32_t row, uint32_t slice, uint8_t* destination) const;
  void CopyOrZero(uint64_t offset, size_t size, uint8_t* destination) const;

  const TextureStorage& storage_;
  const StoredLevel& level_;
  std::span<const uint8_t> bytes_;
  GuestEndian endian_;
  uint32_t log2_;
};

}  // namespace sarn::native
