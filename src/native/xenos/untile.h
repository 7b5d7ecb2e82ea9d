#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "native/xenos/texture_storage.h"

namespace sarn::native {

// How many neighbours in a row also lie side by side in tiled memory, from a multiple of as many.
constexpr uint32_t TiledRunBlocks(uint32_t block_bytes_log2) {
  return std::clamp(16u >> block_bytes_log2, 1u, 8u);
}

// Whether a copy goes through the caches, or past them when nothing on this processor reads it
// again soon. Either way the bytes written are the same.
enum class StoreMode { kCached, kStreaming };

// Copies `source` to `destination`, as `mode` says. Past the caches only pays for a sequential copy
// that is larger than they are: below that, and for the scattered rows of a tile, it is slower.
void CopyRows(std::span<const uint8_t> source, uint8_t* destination, StoreMode mode);

// Reads rows of blocks out of one stored level, tiled or linear, into host byte order. Reads
// nothing outside the given bytes: what lies beyond them comes out as zeros.
class RowReader {
 public:
  RowReader(const TextureStorage& storage, const StoredLevel& level, std::span<const uint8_t> bytes,
            GuestEndian endian);

  size_t RowBytes() const { return size_t{level_.columns} << log2_; }
  // Writes `count` rows from `first` on, RowBytes() each and `stride` bytes apart. Whole tiles are
  // read one after the other, each row of a tile out of a table of where its runs lie.
  void Read(uint32_t first, uint32_t count, uint32_t slice, uint8_t* destination,
            size_t stride) const;

 private:
  static constexpr uint32_t kTileEdge = 32;

  // Returns the number of columns read, which are already in host order.
  uint32_t ReadWholeTiles(uint32_t first, uint32_t count, uint8_t* destination,
                          size_t stride) const;
  void ReadRest(uint32_t first_column, uint32_t row, uint32_t slice, uint8_t* destination) const;
  void GatherRuns(uint32_t first_column, uint32_t row, uint32_t slice, uint8_t* destination) const;
  void CopyOrZero(uint64_t offset, size_t size, uint8_t* destination) const;

  const TextureStorage& storage_;
  const StoredLevel& level_;
  std::span<const uint8_t> bytes_;
  GuestEndian endian_;
  uint32_t log2_;
  uint32_t whole_tiles_ = 0;  // Across; 0 where the level is not read a tile at a time.
  uint32_t runs_ = 0;         // In a row of a tile.
  // Where each run of each row lies in its tile, a row of `runs_` after another. Every tile of a
  // level is laid out alike.
  std::array<uint32_t, kTileEdge * kTileEdge> run_offsets_;
};

}  // namespace sarn::native
