/*
 * Locates the bytes that one draw reads and returns them as spans with an origin and an element
 * size. Data passed inline wins, then a copy captured in the packet, then guest memory. Stream and
 * Indices return nothing when no usable bytes are found, so a returned source holds at least one
 * vertex or index.
 */
#include "native/backend/geometry/draw_sources.h"

#include <algorithm>

namespace sarn::native {
namespace {

bool IsBound(const StreamDesc& stream) {
  // An offset equal to the size leaves no bytes and counts as unbound. The test also keeps size -
  // offset in StreamBytes from wrapping.
  return stream.address != 0 && stream.offset < stream.size;
}

}  // namespace

std::span<const uint8_t> DrawSources::StreamBytes(uint32_t stream) const {
  if (IsInline(stream)) return packet_.Bytes(draw_.inline_vertex_offset, draw_.inline_vertex_bytes);
  const StreamDesc& desc = draw_.streams[stream];
  if (!IsBound(desc)) return {};
  return memory_.Range(desc.address, desc.offset, desc.size - desc.offset);
}

std::optional<StreamSource> DrawSources::Stream(uint32_t stream,
                                                const vertex_layout::StreamFormat& format) const {
  const StreamDesc& desc = draw_.streams[stream];
  const uint32_t stride = std::max(desc.stride, 1u);
  StreamSource source;
  std::span<const uint8_t> bytes;
  // Capture does not copy a stream without a stride.
  if (from_snapshot_ && !IsInline(stream) && IsBound(desc) && desc.stride != 0) {
    source.origin = DataOrigin::kSnapshot;
    bytes = packet_.Bytes(draw_.stream_snapshot_offsets[stream],
                          uint64_t{draw_.snapshot_vertices} * stride);
  } else {
    source.origin = IsInline(stream) ? DataOrigin::kInline : DataOrigin::kGuestMemory;
    // first_vertex() is nonzero only for a draw with a snapshot, so the skip matters for a stream
    // that capture left in guest memory.
    source.skipped = IsInline(stream) ? 0 : first_vertex();
    bytes = StreamBytes(stream);
  }
  // 100 bytes at stride 32 give 3 vertices; 20 bytes still give 1, which is partial.
  const uint32_t count = std::max(static_cast<uint32_t>(bytes.size()) / stride, 1u);
  if (bytes.empty()) return std::nullopt;
  if (uint64_t{count} * format.host_stride > kMaxConvertedBytes) return std::nullopt;
  // A draw may start beyond a stream without a stride. Its last vertex, one byte, converts to the
  // zeros that such a draw reads.
  source.skipped = std::min(source.skipped, count - 1);
  source.vertices = {bytes, stride, count};
  return source;
}

std::optional<IndexSource> DrawSources::Indices() const {
  IndexSource source = {DataOrigin::kGuestMemory, {}, draw_.IndexBytes(), draw_.start};
  if (draw_.inline_index_bytes != 0) {
    source.origin = DataOrigin::kInline;
    source.bytes = packet_.Bytes(draw_.inline_index_offset, draw_.inline_index_bytes);
  } else if (draw_.index_snapshot_bytes != 0) {
    source.origin = DataOrigin::kSnapshot;
    source.bytes = packet_.Bytes(draw_.index_snapshot_offset, draw_.index_snapshot_bytes);
    // The copy begins at the draw's first index, so the guest's start no longer applies.
    source.start = 0;
  } else if (draw_.ib_address != 0) {
    source.bytes = memory_.Range(draw_.ib_address, draw_.ib_size);
  }
  if (source.count() == 0) return std::nullopt;
  return source;
}

}  // namespace sarn::native
