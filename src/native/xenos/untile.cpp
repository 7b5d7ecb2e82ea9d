/*
 * Copies rows of texture blocks out of guest memory and puts their bytes into host order. The
 * RowReader constructor decides once whether a level can be read a tile at a time, and if so
 * tabulates where the runs of a tile lie. Read then cuts the wanted rows into bands that stay
 * inside one row of tiles. For each band ReadWholeTiles copies and swaps the full tiles, and
 * ReadRest fills in the columns that are left. CopyRows is separate: it moves bytes unchanged,
 * optionally past the caches.
 */
#include "native/xenos/untile.h"

#include <array>
#include <cstring>
#include <utility>

#include "native/xenos/byte_swap.h"
#include "streaming_store.h"

namespace sarn::native {
namespace {

using quor::graphics::texture_util::GetTiledOffset2D;
using quor::graphics::texture_util::GetTiledOffset3D;

// The tile walk counts on a vector being as long as a tiled run of blocks of four bytes and more:
// 4 x 4, 2 x 8 or 1 x 16 bytes.
constexpr uint32_t kRunBytes = sizeof(HalfVector);

// k8in32 passes through both steps, which together reverse each word: 11 22 33 44 becomes 22 11 44
// 33, then 44 33 22 11. kNone passes through neither.
template <GuestEndian kEndian>
HalfVector Swapped(HalfVector run) {
  if constexpr (kEndian == GuestEndian::k8in16 || kEndian == GuestEndian::k8in32) {
    run = SwapBytesOfHalves(run);
  }
  if constexpr (kEndian == GuestEndian::k8in32 || kEndian == GuestEndian::k16in32) {
    run = SwapHalvesOfWords(run);
  }
  return run;
}

// The whole run is loaded before any of it is stored, so source and destination may be the same,
// as they are in SwapInPlace.
template <GuestEndian kEndian>
void CopySwappedRun(const uint8_t* source, uint8_t* destination) {
  StoreLittle<HalfVector>(destination, Swapped<kEndian>(LoadLittle<HalfVector>(source)));
}

// Calls `function` with the number as a compile-time constant.
template <typename Function>
void WithRuns(uint32_t runs, Function function) {
  // Blocks of 4, 8 and 16 bytes give 8, 16 and 32 runs in a row of a tile.
  switch (runs) {
    case 8:
      return function(std::integral_constant<uint32_t, 8>());
    case 16:
      return function(std::integral_constant<uint32_t, 16>());
    default:
      return function(std::integral_constant<uint32_t, 32>());
  }
}

// The fold expands to one load, swap and store for each run, with no loop left at run time.
template <GuestEndian kEndian, size_t... kRun>
void CopyTileRow(const uint8_t* tile, const uint32_t* offsets, uint8_t* row,
                 std::index_sequence<kRun...>) {
  (StoreLittle<HalfVector>(row + kRun * kRunBytes,
                           Swapped<kEndian>(LoadLittle<HalfVector>(tile + offsets[kRun]))),
   ...);
}

// `rows` rows of `tiles` tiles side by side, whose runs lie at `offsets`, a row after another. The
// tiles are read in their order in memory; the rows of one are written together.
template <GuestEndian kEndian, uint32_t kRuns>
void WalkTiles(const uint8_t* tile, uint32_t tiles, size_t tile_bytes, const uint32_t* offsets,
               uint32_t rows, uint8_t* destination, size_t stride) {
  // What one tile adds to a row, such as 8 runs of 16 bytes for 32 four-byte blocks. The next
  // tile's output starts this far to the right, while rows are `stride` apart.
  constexpr size_t kTileRowBytes = kRuns * sizeof(HalfVector);
  for (; tiles > 0; --tiles, tile += tile_bytes, destination += kTileRowBytes) {
    const uint32_t* row_offsets = offsets;
    uint8_t* row = destination;
    for (uint32_t left = rows; left > 0; --left, row_offsets += kRuns, row += stride) {
      if constexpr (kRuns == 8) {
        // Unrolled further, rows of four-byte blocks came out slower.
#pragma GCC unroll 4
        for (uint32_t run = 0; run < kRuns; ++run) {
          const HalfVector stored = LoadLittle<HalfVector>(tile + row_offsets[run]);
          StoreLittle<HalfVector>(row + run * sizeof(HalfVector), Swapped<kEndian>(stored));
        }
      } else {
        CopyTileRow<kEndian>(tile, row_offsets, row, std::make_index_sequence<kRuns>());
      }
    }
  }
}

// Calls `function` with the mode as a compile-time constant.
template <typename Function>
void WithEndian(GuestEndian endian, Function function) {
  using enum GuestEndian;
  switch (endian) {
    case kNone:
      return function(std::integral_constant<GuestEndian, kNone>());
    case k8in16:
      return function(std::integral_constant<GuestEndian, k8in16>());
    case k8in32:
      return function(std::integral_constant<GuestEndian, k8in32>());
    case k16in32:
      return function(std::integral_constant<GuestEndian, k16in32>());
  }
}

// A trailing part that is shorter than the mode's unit stays as it is.
void SwapInPlace(GuestEndian endian, uint8_t* bytes, size_t size) {
  if (endian == GuestEndian::kNone) return;
  // With k8in32, 10 bytes become 8 and the last two are not touched.
  size -= size % (endian == GuestEndian::k8in16 ? 2 : 4);
  WithEndian(endian, [=](auto mode) {
    size_t done = 0;
    for (; done + kRunBytes <= size; done += kRunBytes) {
      CopySwappedRun<mode()>(bytes + done, bytes + done);
    }
    if (done == size) return;
    // The remainder is shorter than a vector, so it goes through a buffer to keep the load and
    // store inside the row. It is a whole number of units, so no zero of the padding is swapped
    // into it.
    uint8_t tail[kRunBytes] = {};
    std::memcpy(tail, bytes + done, size - done);
    CopySwappedRun<mode()>(tail, tail);
    std::memcpy(bytes + done, tail, size - done);
  });
}

}  // namespace

void CopyRows(std::span<const uint8_t> source, uint8_t* destination, StoreMode mode) {
  size_t done = 0;
  // Streaming stores need an aligned destination; with any other the whole copy falls through to
  // memcpy.
  if (mode == StoreMode::kStreaming && reinterpret_cast<uintptr_t>(destination) % kRunBytes == 0) {
    for (; done + kRunBytes <= source.size(); done += kRunBytes) {
      StreamStore(destination + done, LoadLittle<HalfVector>(source.data() + done));
    }
    EndStreaming();
  }
  // After streaming this is less than one vector, otherwise it is everything.
  std::memcpy(destination + done, source.data() + done, source.size() - done);
}

// Keeps references to `storage` and `level`, so both must outlive the reader. On an early return
// whole_tiles_ stays 0 and the table stays unfilled, and then nothing reads it.
RowReader::RowReader(const TextureStorage& storage, const StoredLevel& level,
                     std::span<const uint8_t> bytes, GuestEndian endian)
    : storage_(storage),
      level_(level),
      bytes_(bytes),
      endian_(endian),
      log2_(storage.block_bytes_log2) {
  // With blocks of four bytes and more a tile is one piece of memory.
  if (!storage.tiled || log2_ < 2 || storage.is_volume || level.left != 0) return;
  // A partial tile at the right edge is left to ReadRest: 100 columns are 3 whole tiles and 4
  // columns more.
  whole_tiles_ = level.columns / kTileEdge;
  if (whole_tiles_ == 0) return;
  const uint32_t run_blocks = TiledRunBlocks(log2_);
  runs_ = kTileEdge / run_blocks;
  // Only rows that the level has get an entry, so a level of 8 rows fills 8 rows of the table.
  for (uint32_t row = 0; row < std::min(level.rows, kTileEdge); ++row) {
    // The table is indexed by the row within the tile, not within the level. With a top of 16,
    // rows 0 to 15 fill entries 16 to 31 and later rows wrap to 0.
    const uint32_t y = (level.top + row) % kTileEdge;
    for (uint32_t run = 0; run < runs_; ++run) {
      // With a pitch of one tile the offset counts from the start of the tile, which makes it
      // valid for each tile of the level.
      run_offsets_[y * runs_ + run] = GetTiledOffset2D(run * run_blocks, y, kTileEdge, log2_);
    }
  }
}

// The rows asked for must exist in the level, since the offset table covers no others.
void RowReader::Read(uint32_t first, uint32_t count, uint32_t slice, uint8_t* destination,
                     size_t stride) const {
  // Bands end where a row of tiles ends: with a top of 0, 30 rows from row 20 are read as 12 and
  // then 18.
  for (uint32_t row = first; row < first + count;) {
    // The rows up to the end of this row of tiles.
    const uint32_t rows = std::min(first + count - row, kTileEdge - (level_.top + row) % kTileEdge);
    uint8_t* const at = destination + size_t{row - first} * stride;
    // 0 when the band could not be read by tiles; ReadRest then does the full width.
    const uint32_t columns_read = ReadWholeTiles(row, rows, at, stride);
    for (uint32_t done = 0; done < rows; ++done) {
      ReadRest(columns_read, row + done, slice, at + done * stride);
    }
    row += rows;
  }
}

// The rows must not cross into the next row of tiles, because the table is walked straight on from
// the first one.
uint32_t RowReader::ReadWholeTiles(uint32_t first, uint32_t count, uint8_t* destination,
                                   size_t stride) const {
  if (whole_tiles_ == 0) return 0;
  const uint32_t y = level_.top + first;
  const size_t tile_bytes = kTileEdge * kTileEdge << log2_;
  // Tiles are stored one row of tiles after another, with the pitch rounded up to whole tiles. Row
  // 40 at a pitch of 100 blocks starts at tile 1 x 4 = 4.
  const size_t first_tile = size_t{y / kTileEdge} * DivideRoundingUp(level_.pitch, kTileEdge);
  // WalkTiles checks no bounds. If the last tile would pass the end of the bytes, the band goes
  // run by run instead, where missing runs become zeros.
  if ((first_tile + whole_tiles_) * tile_bytes > bytes_.size()) return 0;

  const uint8_t* const tiles = bytes_.data() + first_tile * tile_bytes;
  const uint32_t* const offsets = run_offsets_.data() + size_t{y % kTileEdge} * runs_;
  WithEndian(endian_, [&](auto endian) {
    WithRuns(runs_, [&](auto runs) {
      WalkTiles<endian(), runs()>(tiles, whole_tiles_, tile_bytes, offsets, count, destination,
                                  stride);
    });
  });
  return whole_tiles_ * kTileEdge;
}

// `destination` is the start of the row, not of `first_column`.
void RowReader::ReadRest(uint32_t first_column, uint32_t row, uint32_t slice,
                         uint8_t* destination) const {
  // The bytes before this were swapped by WalkTiles, and a second swap would undo that.
  const size_t in_host_order = size_t{first_column} << log2_;
  if (first_column == level_.columns) return;
  if (storage_.tiled) {
    GatherRuns(first_column, row, slice, destination);
  } else {
    // Linear levels have no whole tiles, so `first_column` is 0 here and the row is copied in one
    // piece.
    const uint64_t stored_row = uint64_t{slice} * storage_.rows_per_slice + level_.top + row;
    CopyOrZero((stored_row * level_.pitch + level_.left) << log2_, RowBytes(), destination);
  }
  // Swapped only once the row is complete, as a gathered piece can be shorter than a vector: runs
  // of one-byte blocks are 8 bytes.
  SwapInPlace(endian_, destination + in_host_order, RowBytes() - in_host_order);
}

void RowReader::GatherRuns(uint32_t first_column, uint32_t row, uint32_t slice,
                           uint8_t* destination) const {
  const uint32_t run_blocks = TiledRunBlocks(log2_);
  const uint32_t y = level_.top + row;
  for (uint32_t column = first_column; column < level_.columns;) {
    const uint32_t x = level_.left + column;
    // A piece ends at the next run boundary or at the last column. With runs of 4 blocks and x at
    // 6, the first piece is 2 blocks and the next starts on a boundary.
    const uint32_t blocks = std::min(run_blocks - x % run_blocks, level_.columns - column);
    const uint32_t offset = storage_.is_volume ? GetTiledOffset3D(x, y, slice, level_.pitch,
                                                                  storage_.rows_per_slice, log2_)
                                               : GetTiledOffset2D(x, y, level_.pitch, log2_);
    CopyOrZero(offset, blocks << log2_, destination + (size_t{column} << log2_));
    column += blocks;
  }
}

// All or nothing: a piece that ends even one byte past the span is zeroed whole. The 64-bit offset
// keeps the sum from wrapping.
void RowReader::CopyOrZero(uint64_t offset, size_t size, uint8_t* destination) const {
  if (offset + size <= bytes_.size()) {
    std::memcpy(destination, bytes_.data() + offset, size);
  } else {
    std::memset(destination, 0, size);
  }
}

}  // namespace sarn::native
