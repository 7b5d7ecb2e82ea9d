#include "native/backend/geometry/draw_geometry.h"

#include <algorithm>

#include "native/backend/geometry/triangle_lists.h"
#include "native/xenos/byte_swap.h"
#include "native/xenos/primitives.h"

namespace sarn::native {
namespace {

using vertex_layout::StreamFormat;

// Wraps like the GPU's own addition of a base vertex.
int32_t BaseVertex(const DrawSources& sources) {
  return static_cast<int32_t>(static_cast<uint32_t>(sources.draw().base_vertex) -
                              sources.first_vertex());
}

}  // namespace

DrawGeometryBuilder::DrawGeometryBuilder(const DeviceObjects& objects, PreHasher& pre_hasher)
    : use_rect_gs_(objects.use_rect_gs),
      buffers_(objects.device, pre_hasher, scratch_),
      rect_lists_(objects.device, scratch_) {}

void DrawGeometryBuilder::StartFrame(Frame& frame) {
  const int32_t workers = SARN_GET(sarn_native_convert_threads);
  if (workers >= 1 && !converter_) converter_ = std::make_unique<StreamConverter>(workers);
  convert_on_workers_ = workers >= 1 && !frame.dumping;
  buffers_.StartFrame();
  buffers_.EvictOverBudget(frame);
  rect_lists_.EvictRectCache(frame);
}

bool DrawGeometryBuilder::Build(Frame& frame, const DrawSources& sources,
                                const vertex_layout::HostLayout& layout, DrawCall& call) {
  const DrawCommand& draw = sources.draw();
  if (draw.primitive == kRectList && !use_rect_gs_) {
    return rect_lists_.RectDraw(frame, sources, layout, call);
  }

  uint32_t longest_stream = 0;
  for (uint32_t stream = 0; stream < kMaxStreams; ++stream) {
    const StreamFormat& format = layout.streams[stream];
    if (!format.used()) continue;
    const std::optional<StreamSource> source = sources.Stream(stream, format);
    if (!source) return false;
    call.vertex_buffers[stream] = source->origin == DataOrigin::kGuestMemory
                                      ? CachedStream(frame, draw.streams[stream], *source, format)
                                      : UploadStream(frame, *source, format);
    if (!call.vertex_buffers[stream].buffer.ref) return false;
    longest_stream = std::max(longest_stream, source->vertices.count - source->skipped);
  }

  if (draw.primitive == kTriangleFan || draw.primitive == kQuadList) {
    return SetTriangleList(frame, sources, call);
  }
  return draw.indexed ? SetIndices(frame, sources, call)
                      : SetVertexRange(sources, longest_stream, call);
}

void DrawGeometryBuilder::FinishFrame() {
  if (converter_) converter_->Drain();
}

rhi::RenderVertexBufferView DrawGeometryBuilder::CachedStream(Frame& frame,
                                                              const StreamDesc& stream,
                                                              const StreamSource& source,
                                                              const StreamFormat& format) {
  const uint32_t bytes = source.vertices.count * format.host_stride;
  const GuestData data = {BufferName(stream, format.key), stream.address + stream.offset,
                          source.vertices.bytes, bytes};
  const rhi::RenderBuffer* buffer = buffers_.GuestBuffer(
      frame, data, [&](uint8_t* target) { ConvertStream(format, source.vertices, target); });
  const uint32_t skipped_bytes = source.skipped * format.host_stride;
  return {{buffer, skipped_bytes}, bytes - skipped_bytes};
}

rhi::RenderVertexBufferView DrawGeometryBuilder::UploadStream(Frame& frame,
                                                              const StreamSource& source,
                                                              const StreamFormat& format) {
  const uint32_t bytes = source.vertices.count * format.host_stride;
  const auto memory = frame.upload.Allocate(bytes, kGeometryAlignment);
  if (!memory) return {};
  PeriodStats::Converted& converted = frame.period.converted;
  (source.origin == DataOrigin::kInline ? converted.inline_streams : converted.snapshots)
      .Add(bytes);
  if (convert_on_workers_) {
    converter_->Push({format, source.vertices, memory->data});
  } else {
    scratch_.ConvertInto(memory->data, bytes,
                         [&](uint8_t* target) { ConvertStream(format, source.vertices, target); });
  }
  return {memory->Reference(), bytes};
}

rhi::RenderIndexBufferView DrawGeometryBuilder::ConvertIndices(Frame& frame,
                                                               const DrawCommand& draw,
                                                               const IndexSource& source) {
  const auto swap = [&](uint8_t* target) {
    (draw.index32 ? CopySwapped<uint32_t> : CopySwapped<uint16_t>)(source.bytes, target);
  };
  rhi::RenderIndexBufferView view = {
      .size = static_cast<uint32_t>(source.bytes.size()),
      .format = draw.index32 ? rhi::RenderFormat::R32_UINT : rhi::RenderFormat::R16_UINT};
  if (source.origin == DataOrigin::kGuestMemory) {
    const uint64_t range = uint64_t{draw.ib_size} << 32 | draw.ib_address;
    const GuestData data = {BufferName(range, source.index_bytes), draw.ib_address, source.bytes,
                            view.size};
    view.buffer.ref = buffers_.GuestBuffer(frame, data, swap);
  } else if (const auto memory = frame.upload.Allocate(view.size, kGeometryAlignment)) {
    swap(memory->data);
    view.buffer = memory->Reference();
  }
  return view;
}

bool DrawGeometryBuilder::SetIndices(Frame& frame, const DrawSources& sources, DrawCall& call) {
  const std::optional<IndexSource> source = sources.Indices();
  if (!source || source->start >= source->count()) return false;
  call.indices = ConvertIndices(frame, sources.draw(), *source);
  call.first = source->start;
  call.count = std::min(sources.draw().count, source->count() - source->start);
  call.base_vertex = BaseVertex(sources);
  return call.indices.buffer.ref != nullptr;
}

bool DrawGeometryBuilder::SetTriangleList(Frame& frame, const DrawSources& sources,
                                          DrawCall& call) {
  const DrawCommand& draw = sources.draw();
  const uint32_t triangles = TriangleCount(draw.primitive, draw.count);
  const std::optional<IndexSource> indices = draw.indexed ? sources.Indices() : std::nullopt;
  if (triangles == 0 || (draw.indexed && !indices)) return false;
  const uint64_t bytes = uint64_t{triangles} * 3 * sizeof(uint32_t);
  const auto memory = frame.upload.Allocate(bytes, kGeometryAlignment);
  if (!memory) return false;

  WriteTriangles(draw.primitive, triangles, indices ? &*indices : nullptr,
                 draw.start - sources.first_vertex(), memory->data);
  call.indices = {memory->Reference(), static_cast<uint32_t>(bytes), rhi::RenderFormat::R32_UINT};
  call.count = triangles * 3;
  call.base_vertex = draw.indexed ? BaseVertex(sources) : 0;
  return true;
}

bool DrawGeometryBuilder::SetVertexRange(const DrawSources& sources, uint32_t available,
                                         DrawCall& call) {
  call.first = sources.draw().start - sources.first_vertex();
  call.count = sources.draw().count;
  // A shader without a stream, or one that fetches for itself, may make anything of a vertex
  // number.
  if (available == 0 || sources.indirect_fetch()) return true;
  if (call.first >= available) return false;
  call.count = std::min(call.count, available - call.first);
  return true;
}

}  // namespace sarn::native
