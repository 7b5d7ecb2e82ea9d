#include "native/xenos/untile.h"

#include <array>
#include <cstring>
#include <utility>

#include "native/xenos/byte_swap.h"

namespace sarn::native {
namespace {

using quor::graphics::texture_util::GetTiledOffset2D;
using quor::graphics::texture_util::GetTiledOffset3D;

constexpr uint32_t kTileEdge = 32;
constexpr uint32_t kRunBytes = sizeof(HalfVector);

template <GuestEndian kEndian>
void CopySwappedRun(const uint8_t* source, uint8_t* destination) {
  auto run = LoadLittle<HalfVector>(source);
  if constexpr (kEndian == GuestEndian::k8in16 || kEndian == GuestEndian::k8in32) {
    run = SwapBytesOfHalves(run);
  }
  if constexpr (kEndian == GuestEndian::k8in32 || kEndian == GuestEndian::k16in32) {
    run = SwapHalvesOfWords(run);
  }
  StoreLittle<HalfVector>(destination, run);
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
  size -= size % (endian == GuestEndian::k8in16 ? 2 : 4);
  WithEndian(endian, [=](auto mode) {
    size_t done = 0;
    for (; done + kRunBytes <= size; done += kRunBytes) {
      CopySwappedRun<mode()>(bytes + done, bytes + done);
    }
    if (done == size) return;
    uint8_t tail[kRunBytes] = {};
    std::memcpy(tail, bytes + done, size - done);
    CopySwappedRun<mode()>(tail, tail);
    std::memcpy(bytes + done, tail, size - done);
  });
}

}  // namespace

RowReader::RowReader(const TextureStorage& storage, const StoredLevel& level,
                     std::span<const uint8_t> bytes, GuestEndian endian)
    : storage_(storage),
      level_(level),
      bytes_(bytes),
      endian_(endian),
      log2_(storage.block_bytes_log2) {}

void RowReader::Read(uint32_t row, uint32_t slice, uint8_t* destination) const {
  size_t in_host_order = 0;
  if (storage_.tiled) {
    const uint32_t columns_read = ReadWholeTiles(row, destination);
    in_host_order = size_t{columns_read} << log2_;
    GatherRuns(columns_read, row, slice, destination);
  } else {
    const uint64_t stored_row = uint64_t{slice} * storage_.rows_per_slice + level_.top + row;
    CopyOrZero((stored_row * level_.pitch + level_.left) << log2_, RowBytes(), destination);
  }
  SwapInPlace(endian_, destination + in_host_order, RowBytes() - in_host_order);
}

// With blocks of four bytes and more a tile is one piece of memory, and every tile of a row of
// tiles is laid out alike: the offsets of one serve them all.
uint32_t RowReader::ReadWholeTiles(uint32_t row, uint8_t* destination) const {
  const uint32_t tiles = level_.columns / kTileEdge;
  if (log2_ < 2 || storage_.is_volume || level_.left != 0 || tiles == 0) return 0;

  const uint32_t y = level_.top + row;
  const size_t tile_bytes = kTileEdge * kTileEdge << log2_;
  const size_t first_tile = size_t{y / kTileEdge} * DivideRoundingUp(level_.pitch, kTileEdge);
  if ((first_tile + tiles) * tile_bytes > bytes_.size()) return 0;

  const uint32_t run_blocks = TiledRunBlocks(log2_);
  const uint32_t runs = kTileEdge / run_blocks;
  std::array<uint32_t, kTileEdge> run_offsets;
  for (uint32_t run = 0; run < runs; ++run) {
    run_offsets[run] = GetTiledOffset2D(run * run_blocks, y % kTileEdge, kTileEdge, log2_);
  }
  WithEndian(endian_, [&](auto mode) {
    const uint8_t* tile = bytes_.data() + first_tile * tile_bytes;
    uint8_t* next = destination;
    for (uint32_t left = tiles; left > 0; --left, tile += tile_bytes) {
      for (uint32_t run = 0; run < runs; ++run, next += kRunBytes) {
        CopySwappedRun<mode()>(tile + run_offsets[run], next);
      }
    }
  });
  return tiles * kTileEdge;
}

void RowReader::GatherRuns(uint32_t first_column, uint32_t row, uint32_t slice,
                           uint8_t* destination) const {
  const uint32_t run_blocks = TiledRunBlocks(log2_);
  const uint32_t y = level_.top + row;
  for (uint32_t column = first_column; column < level_.columns;) {
    const uint32_t x = level_.left + column;
    const uint32_t blocks = std::min(run_blocks - x % run_blocks, level_.columns - column);
    const uint32_t offset = storage_.is_volume ? GetTiledOffset3D(x, y, slice, level_.pitch,
                                                                  storage_.rows_per_slice, log2_)
                                               : GetTiledOffset2D(x, y, level_.pitch, log2_);
    CopyOrZero(offset, blocks << log2_, destination + (size_t{column} << log2_));
    column += blocks;
  }
}

void RowReader::CopyOrZero(uint64_t offset, size_t size, uint8_t* destination) const {
  if (offset + size <= bytes_.size()) {
    std::memcpy(destination, bytes_.data() + offset, size);
  } else {
    std::memset(destination, 0, size);
  }
}

}  // namespace sarn::native
