#include "native/packet/draw_data.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "support/bytes.h"

namespace sarn::native {
namespace {

// The end is taken in the index's own width, where the restart index wraps to 0. That leaves the
// loop without a branch.
template <typename Index>
VertexRange Scan(std::span<const uint8_t> indices) {
  Index first = std::numeric_limits<Index>::max();
  Index end = 0;
  for (size_t i = 0; i < indices.size() / sizeof(Index); ++i) {
    const Index index = LoadBig<Index>(indices.data() + i * sizeof(Index));
    first = std::min(first, index);
    end = std::max(end, static_cast<Index>(index + 1));
  }
  return first < end ? VertexRange{first, end} : VertexRange{};
}

// Empty when the draw's indices leave their buffer or guest memory.
std::span<const uint8_t> IndicesOf(const DrawGeometry& draw, const PhysicalMemory& memory) {
  const uint64_t offset = uint64_t{draw.start} * draw.IndexBytes();
  const uint64_t bytes = uint64_t{draw.count} * draw.IndexBytes();
  if (offset + bytes > draw.ib_size) return {};
  return memory.Range(draw.ib_address, offset, bytes);
}

// Every index counts, the restart value too.
VertexRange ScanEvery32BitIndex(std::span<const uint8_t> indices) {
  uint64_t first = UINT32_MAX;
  uint64_t end = 0;
  for (size_t i = 0; i < indices.size() / sizeof(uint32_t); ++i) {
    const uint64_t index = LoadBig<uint32_t>(indices.data() + i * sizeof(uint32_t));
    first = std::min(first, index);
    end = std::max(end, index + 1);
  }
  return first < end ? VertexRange{first, end} : VertexRange{};
}

VertexRange Rebased(const DrawGeometry& draw, VertexRange named) {
  // The addition wraps, which is how a negative base vertex subtracts.
  return {static_cast<uint32_t>(named.first + draw.base_vertex),
          static_cast<uint32_t>(named.end + draw.base_vertex)};
}

VertexRange VerticesOf(const DrawGeometry& draw, std::span<const uint8_t> indices) {
  if (!draw.indexed) return {draw.start, uint64_t{draw.start} + draw.count};
  return Rebased(draw, ScanIndices(indices, draw.index32));
}

// Unlike the copy, the hash does not skip a 32-bit restart index: one of them takes the range's
// end past 32 bits, so that only the indices are sampled. Capture and the backend must agree.
VertexRange HashedVerticesOf(const DrawGeometry& draw, std::span<const uint8_t> indices) {
  if (!draw.indexed || !draw.index32) return VerticesOf(draw, indices);
  return Rebased(draw, ScanEvery32BitIndex(indices));
}

// FNV-1a over 32 evenly spread windows of 16 bytes.
uint64_t MixSamples(uint64_t hash, std::span<const uint8_t> bytes) {
  constexpr size_t kWindows = 32;
  constexpr size_t kWindowBytes = 16;
  constexpr uint64_t kPrime = 0x100000001B3;
  for (size_t window = 0; window < kWindows; ++window) {
    const size_t start = window * bytes.size() / kWindows;
    const size_t end = std::min(start + kWindowBytes, bytes.size());
    for (size_t i = start; i < end; ++i) hash = (hash ^ bytes[i]) * kPrime;
  }
  return hash;
}

bool HasVertices(const StreamDesc& stream) {
  return stream.address != 0 && stream.stride != 0 && stream.offset < stream.size;
}

// As much of the range as the stream holds; empty when that is nothing or leaves guest memory.
std::span<const uint8_t> StreamBytes(const StreamDesc& stream, VertexRange vertices,
                                     const PhysicalMemory& memory) {
  const uint64_t available = stream.size - stream.offset;
  const uint64_t from = vertices.first * stream.stride;
  const uint64_t to = std::min(std::min(vertices.end, available) * stream.stride, available);
  if (to <= from) return {};
  return memory.Range(stream.address, stream.offset + from, to - from);
}

std::optional<GeometrySnapshot> AppendGeometry(const DrawGeometry& draw,
                                               const PhysicalMemory& memory, ByteArena& arena) {
  GeometrySnapshot snapshot;
  std::span<const uint8_t> indices;
  if (draw.indexed) {
    if (draw.ib_address == 0) return std::nullopt;
    const std::span<const uint8_t> guest_indices = IndicesOf(draw, memory);
    const std::optional<uint32_t> offset = arena.Append(guest_indices);
    if (!offset) return std::nullopt;
    snapshot.index_snapshot_offset = *offset;
    snapshot.index_snapshot_bytes = static_cast<uint32_t>(guest_indices.size());
    // Scan the copy: the game may be rewriting the original.
    indices = arena.Range(*offset, guest_indices.size());
  }

  const VertexRange vertices = VerticesOf(draw, indices);
  if (vertices.empty() || vertices.end - vertices.first > kMaxSnapshotVertices) return std::nullopt;
  snapshot.first_vertex = static_cast<uint32_t>(vertices.first);
  snapshot.snapshot_vertices = static_cast<uint32_t>(vertices.end - vertices.first);
  for (uint32_t i = 0; i < kMaxStreams; ++i) {
    const StreamDesc& stream = draw.streams[i];
    if (!HasVertices(stream)) continue;
    const std::span<const uint8_t> bytes = StreamBytes(stream, vertices, memory);
    const auto whole_vertices = static_cast<uint32_t>(bytes.size() / stream.stride);
    const std::optional<uint32_t> offset = arena.Append(bytes);
    if (whole_vertices == 0 || !offset) return std::nullopt;
    snapshot.stream_snapshot_offsets[i] = *offset;
    snapshot.snapshot_vertices = std::min(snapshot.snapshot_vertices, whole_vertices);
  }
  return snapshot;
}

}  // namespace

VertexRange ScanIndices(std::span<const uint8_t> indices, bool index32) {
  return index32 ? Scan<uint32_t>(indices) : Scan<uint16_t>(indices);
}

uint64_t DrawDataHash(const DrawCommand& draw, const PhysicalMemory& memory) {
  if (draw.inline_data) return kDrawDataSeed;
  const auto indices = draw.indexed ? IndicesOf(draw, memory) : std::span<const uint8_t>();
  uint64_t hash = MixSamples(kDrawDataSeed, indices);
  const VertexRange vertices = HashedVerticesOf(draw, indices);
  if (vertices.empty()) return hash;
  for (const StreamDesc& stream : draw.streams) {
    if (HasVertices(stream) && vertices.end <= (stream.size - stream.offset) / stream.stride) {
      hash = MixSamples(hash, StreamBytes(stream, vertices, memory));
    }
  }
  return hash;
}

DrawGeometry WithoutStreams(DrawGeometry draw, uint32_t streams) {
  for (; streams != 0; streams &= streams - 1) draw.streams[std::countr_zero(streams)] = {};
  return draw;
}

std::optional<GeometrySnapshot> CopyGeometry(const DrawGeometry& draw, const PhysicalMemory& memory,
                                             ByteArena& arena) {
  const uint32_t size_before = arena.size();
  const std::optional<GeometrySnapshot> snapshot = AppendGeometry(draw, memory, arena);
  if (!snapshot) arena.Truncate(size_before);
  return snapshot;
}

}  // namespace sarn::native
