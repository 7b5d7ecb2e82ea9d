/*
 * Builds the host's vertex and index buffers for one guest draw. Build() first looks up the
 * streams, then sets the index or vertex range, which tells how many vertices the call can name,
 * and only then sizes and fills a buffer for each stream. Data in guest memory goes through the
 * buffer cache, other data into the frame's upload ring, where worker threads may convert the
 * vertices. StartFrame() therefore has to come before the draws of a frame, and FinishFrame()
 * after them, to wait for the workers.
 */
#include "native/backend/geometry/draw_geometry.h"

#include <algorithm>
#include <bit>

#include "native/backend/geometry/triangle_lists.h"
#include "native/packet/draw_data.h"
#include "native/xenos/byte_swap.h"
#include "native/xenos/primitives.h"

namespace sarn::native {
namespace {

using vertex_layout::StreamFormat;

// Wraps like the GPU's own addition of a base vertex.
int32_t BaseVertex(const DrawSources& sources) {
  // The subtraction is unsigned because signed overflow would be undefined. A base of 5 with a
  // first vertex of 8 gives 2^32 - 3, which is -3 as a signed number.
  return static_cast<int32_t>(static_cast<uint32_t>(sources.draw().base_vertex) -
                              sources.first_vertex());
}

// The vertices that indices below `end` name, once the GPU has added the base vertex.
uint64_t NamedVertices(uint64_t end, int32_t base_vertex) {
  // An end of 10 with a base of -3 names 7 vertices. With a base of -12 the sum is negative and is
  // held at 0, since it would become a huge count when made unsigned.
  return static_cast<uint64_t>(std::max<int64_t>(static_cast<int64_t>(end) + base_vertex, 0));
}

// Of a stream's buffer, which holds every vertex that the call names; empty when it would need
// more than a chunk of the upload ring for them. A stream that is too short is lengthened to a
// power of two, so that draws that name a few vertices more or less share its copy.
std::optional<uint32_t> HostBytes(const StreamSource& source, const StreamFormat& format,
                                  uint64_t named) {
  const uint64_t needed = source.skipped + named;
  // With 90 vertices in the stream, a call that needs 100 gets 128, and so does one that needs
  // 120. At a stride of 16 both take 2048 bytes.
  const uint64_t vertices =
      needed > source.vertices.count ? std::bit_ceil(needed) : source.vertices.count;
  const uint64_t bytes = vertices * format.host_stride;
  // The limit applies only to a lengthened stream, whose size comes from the draw's vertex numbers
  // and not from the guest's data.
  if (vertices > source.vertices.count && bytes > UploadRing::kChunkBytes) return std::nullopt;
  return static_cast<uint32_t>(bytes);
}

// The vertices past the guest's data are zero.
void ConvertPadded(const StreamFormat& format, const GuestVertices& vertices, uint8_t* target,
                   uint32_t bytes) {
  ConvertStream(format, vertices, target);
  // With 90 vertices at a stride of 16 in a buffer of 2048 bytes, this clears bytes 1440 to 2047.
  std::fill(target + size_t{vertices.count} * format.host_stride, target + bytes, 0);
}

}  // namespace

// Members are constructed in the order of their declaration, so `scratch_` has to stay declared
// before `buffers_` and `rect_lists_`, which receive it here.
DrawGeometryBuilder::DrawGeometryBuilder(const DeviceObjects& objects, PreHasher& pre_hasher)
    : use_rect_gs_(objects.use_rect_gs),
      buffers_(objects.device, pre_hasher, scratch_),
      rect_lists_(objects.device, scratch_) {}

void DrawGeometryBuilder::StartFrame(Frame& frame) {
  const int32_t workers = SARN_GET(sarn_native_convert_threads);
  // Created once and then kept, so a later change from one positive thread count to another does
  // not reach it. A count below 1 only stops its use.
  if (workers >= 1 && !converter_) converter_ = std::make_unique<StreamConverter>(workers);
  // A frame that is being dumped converts its vertices on the render thread.
  convert_on_workers_ = workers >= 1 && !frame.dumping;
  buffers_.StartFrame();
  buffers_.EvictOverBudget(frame);
  rect_lists_.EvictRectCache(frame);
}

bool DrawGeometryBuilder::Build(Frame& frame, const DrawSources& sources,
                                const vertex_layout::HostLayout& layout, DrawCall& call) {
  const DrawCommand& draw = sources.draw();
  // RectLists builds the whole call here, so none of the steps below apply to it.
  if (draw.primitive == kRectList && !use_rect_gs_) {
    return rect_lists_.RectDraw(frame, sources, layout, call);
  }

  std::array<std::optional<StreamSource>, kMaxStreams> streams;
  // Without any used stream these keep their values: a longest of 0 tells SetVertexRange() not to
  // clip, and a shortest of UINT32_MAX keeps SetIndices() from counting again in practice.
  uint32_t longest_stream = 0, shortest_stream = UINT32_MAX;
  for (uint32_t stream = 0; stream < kMaxStreams; ++stream) {
    if (!layout.streams[stream].used()) continue;
    const std::optional<StreamSource>& source = streams[stream] =
        sources.Stream(stream, layout.streams[stream]);
    if (!source) return false;
    // Vertices that are skipped at the start of a stream cannot be named by the call, so they do
    // not count.
    longest_stream = std::max(longest_stream, source->vertices.count - source->skipped);
    shortest_stream = std::min(shortest_stream, source->vertices.count - source->skipped);
  }

  // Every stream's buffer holds every vertex that the call names.
  std::optional<uint64_t> named = draw.primitive == kTriangleFan || draw.primitive == kQuadList
                                      ? SetTriangleList(frame, sources, call)
                                  : draw.indexed ? SetIndices(frame, sources, shortest_stream, call)
                                                 : SetVertexRange(sources, longest_stream, call);
  // From here on a false result can leave `call` partly filled in, so it must not be drawn.
  if (!named) return false;
  // A shader that fetches for itself may make anything of a vertex number.
  if (sources.indirect_fetch()) named = std::min<uint64_t>(*named, longest_stream);
  for (uint32_t stream = 0; stream < kMaxStreams; ++stream) {
    if (!streams[stream]) continue;
    const StreamFormat& format = layout.streams[stream];
    // The entries of unused streams stay without a buffer.
    call.vertex_buffers[stream] =
        streams[stream]->origin == DataOrigin::kGuestMemory
            ? CachedStream(frame, draw.streams[stream], *streams[stream], format, *named)
            : UploadStream(frame, *streams[stream], format, *named);
    if (!call.vertex_buffers[stream].buffer.ref) return false;
  }
  return true;
}

void DrawGeometryBuilder::FinishFrame() {
  // The converter is null until some frame has asked for workers.
  if (converter_) converter_->Drain();
}

rhi::RenderVertexBufferView DrawGeometryBuilder::CachedStream(Frame& frame,
                                                              const StreamDesc& stream,
                                                              const StreamSource& source,
                                                              const StreamFormat& format,
                                                              uint64_t named) {
  const std::optional<uint32_t> bytes = HostBytes(source, format, named);
  if (!bytes) return {};
  const GuestData data = {BufferName(stream, format.key), stream.address + stream.offset,
                          source.vertices.bytes, *bytes};
  // A null buffer is passed on in the view, where Build() checks for it.
  const rhi::RenderBuffer* buffer = buffers_.GuestBuffer(frame, data, [&](uint8_t* target) {
    ConvertPadded(format, source.vertices, target, *bytes);
  });
  // The buffer includes the skipped vertices and the view starts after them: 2 skipped at a stride
  // of 16 give an offset of 32. HostBytes() has counted them, so the named vertices still fit in
  // the rest.
  const uint32_t skipped_bytes = source.skipped * format.host_stride;
  return {{buffer, skipped_bytes}, *bytes - skipped_bytes};
}

rhi::RenderVertexBufferView DrawGeometryBuilder::UploadStream(Frame& frame,
                                                              const StreamSource& source,
                                                              const StreamFormat& format,
                                                              uint64_t named) {
  const std::optional<uint32_t> bytes = HostBytes(source, format, named);
  if (!bytes) return {};
  const auto memory = frame.upload.Allocate(*bytes, kGeometryAlignment);
  if (!memory) return {};
  PeriodStats::Converted& converted = frame.period.converted;
  (source.origin == DataOrigin::kInline ? converted.inline_streams : converted.snapshots)
      .Add(*bytes);
  // The worker's job knows only the guest's vertices, so the padding is cleared here; the two
  // ranges do not overlap. The vertices and the upload memory must stay valid until FinishFrame()
  // has drained the converter.
  if (convert_on_workers_) {
    const size_t converted_bytes = size_t{source.vertices.count} * format.host_stride;
    std::fill(memory->data + converted_bytes, memory->data + *bytes, 0);
    converter_->Push({format, source.vertices, memory->data});
  } else {
    scratch_.ConvertInto(memory->data, *bytes, [&](uint8_t* target) {
      ConvertPadded(format, source.vertices, target, *bytes);
    });
  }
  return {memory->Reference(), *bytes};
}

rhi::RenderIndexBufferView DrawGeometryBuilder::ConvertIndices(Frame& frame,
                                                               const DrawCommand& draw,
                                                               const IndexSource& source,
                                                               uint64_t& end) {
  const auto swap = [&](uint8_t* target) {
    (draw.index32 ? CopySwapped<uint32_t> : CopySwapped<uint16_t>)(source.bytes, target);
  };
  rhi::RenderIndexBufferView view = {
      .size = static_cast<uint32_t>(source.bytes.size()),
      .format = draw.index32 ? rhi::RenderFormat::R32_UINT : rhi::RenderFormat::R16_UINT};
  if (source.origin == DataOrigin::kGuestMemory) {
    // The size fills the upper half and the address the lower: 0x600 bytes at 0x1000 give
    // 0x0000060000001000. The index width also goes into the name, because the same bytes are
    // swapped differently as 16-bit and 32-bit indices.
    const uint64_t range = uint64_t{draw.ib_size} << 32 | draw.ib_address;
    const GuestData data = {BufferName(range, source.index_bytes), draw.ib_address, source.bytes,
                            view.size};
    // Scanned once for as long as the buffer stays the same.
    view.buffer.ref = buffers_.GuestBuffer(
        frame, data, swap, [&] { return ScanIndices(source.bytes, draw.index32).end; }, end);
  } else if (const auto memory = frame.upload.Allocate(view.size, kGeometryAlignment)) {
    // If the allocation fails, `end` is not set and the view has no buffer, so callers must check
    // the buffer before they rely on `end`.
    swap(memory->data);
    view.buffer = memory->Reference();
    end = ScanIndices(source.bytes, draw.index32).end;
  }
  return view;
}

std::optional<uint64_t> DrawGeometryBuilder::SetIndices(Frame& frame, const DrawSources& sources,
                                                        uint32_t shortest_stream, DrawCall& call) {
  const std::optional<IndexSource> source = sources.Indices();
  // This check also keeps the subtraction below from wrapping.
  if (!source || source->start >= source->count()) return std::nullopt;
  uint64_t end = 0;
  // All of the source's indices are converted and `first` selects the draw's part. Of 100 indices,
  // a draw of 30 from number 90 is cut to 10.
  call.indices = ConvertIndices(frame, sources.draw(), *source, end);
  call.first = source->start;
  call.count = std::min(sources.draw().count, source->count() - source->start);
  call.base_vertex = BaseVertex(sources);
  if (!call.indices.buffer.ref) return std::nullopt;
  // Those of all the buffer's indices are mostly few enough; else the draw's own are counted.
  if (NamedVertices(end, call.base_vertex) > shortest_stream) {
    // If the buffer's highest index is 5000 but the draw's own is 799, `end` falls from 5001 to
    // 800, and a stream of 1000 vertices need not be lengthened. The guest's bytes are scanned,
    // not the converted copy in GPU memory.
    const std::span<const uint8_t> used = source->bytes.subspan(
        size_t{call.first} * source->index_bytes, size_t{call.count} * source->index_bytes);
    end = ScanIndices(used, sources.draw().index32).end;
  }
  return NamedVertices(end, call.base_vertex);
}

std::optional<uint64_t> DrawGeometryBuilder::SetTriangleList(Frame& frame,
                                                             const DrawSources& sources,
                                                             DrawCall& call) {
  const DrawCommand& draw = sources.draw();
  const uint32_t triangles = TriangleCount(draw.primitive, draw.count);
  const std::optional<IndexSource> indices = draw.indexed ? sources.Indices() : std::nullopt;
  if (triangles == 0 || (draw.indexed && !indices)) return std::nullopt;
  // Three 32-bit indices take 12 bytes per triangle. The product is formed in 64 bits, and
  // Allocate() refuses more than a chunk, so the narrowing to 32 bits below loses nothing.
  const uint64_t bytes = uint64_t{triangles} * 3 * sizeof(uint32_t);
  const auto memory = frame.upload.Allocate(bytes, kGeometryAlignment);
  if (!memory) return std::nullopt;

  const uint64_t end = WriteTriangles(draw.primitive, triangles, indices ? &*indices : nullptr,
                                      draw.start - sources.first_vertex(), memory->data);
  call.indices = {memory->Reference(), static_cast<uint32_t>(bytes), rhi::RenderFormat::R32_UINT};
  call.count = triangles * 3;
  // Guest indices still need the base vertex. Without them the first vertex has already been
  // subtracted from the start given to WriteTriangles(), so the base is 0.
  call.base_vertex = draw.indexed ? BaseVertex(sources) : 0;
  return NamedVertices(end, call.base_vertex);
}

std::optional<uint64_t> DrawGeometryBuilder::SetVertexRange(const DrawSources& sources,
                                                            uint32_t available, DrawCall& call) {
  call.first = sources.draw().start - sources.first_vertex();
  call.count = sources.draw().count;
  // A shader without a stream, or one that fetches for itself, may make anything of a vertex
  // number.
  if (available == 0 || sources.indirect_fetch()) return uint64_t{call.first} + call.count;
  if (call.first >= available) return std::nullopt;
  // With 40 vertices available, a draw of 50 from vertex 10 is cut to 30 and names 40.
  call.count = std::min(call.count, available - call.first);
  return uint64_t{call.first} + call.count;
}

}  // namespace sarn::native
