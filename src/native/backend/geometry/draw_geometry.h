#pragma once

#include <memory>
#include <optional>

#include "native/backend/frame/frame.h"
#include "native/backend/geometry/conversion_scratch.h"
#include "native/backend/geometry/draw_call.h"
#include "native/backend/geometry/draw_sources.h"
#include "native/backend/geometry/guest_buffers.h"
#include "native/backend/geometry/rect_lists.h"
#include "native/backend/geometry/stream_converter.h"

namespace sarn::native {

// Puts a guest draw's vertices and indices where the host GPU can read them: data in guest memory
// into cached buffers, data of this frame alone into the upload ring. Render thread only.
class DrawGeometryBuilder {
 public:
  DrawGeometryBuilder(const DeviceObjects& objects, PreHasher& pre_hasher);

  void StartFrame(Frame& frame);
  // Fills in an empty `call` and records no command. False when the draw lacks data, has nothing to
  // draw, or memory runs out.
  bool Build(Frame& frame, const DrawSources& sources, const vertex_layout::HostLayout& layout,
             DrawCall& call);
  // Returns once every vertex is converted: before the packet goes or the frame is submitted.
  void FinishFrame();

  const GuestBuffers& buffers() const { return buffers_; }
  const RectLists& rect_lists() const { return rect_lists_; }

 private:
  // Each returns a view without a buffer on failure. The vertex buffer holds `named` vertices from
  // the call's first, zero beyond the guest's.
  rhi::RenderVertexBufferView CachedStream(Frame& frame, const StreamDesc& stream,
                                           const StreamSource& source,
                                           const vertex_layout::StreamFormat& format,
                                           uint64_t named);
  rhi::RenderVertexBufferView UploadStream(Frame& frame, const StreamSource& source,
                                           const vertex_layout::StreamFormat& format,
                                           uint64_t named);
  // Also gives the highest index, plus 1.
  rhi::RenderIndexBufferView ConvertIndices(Frame& frame, const DrawCommand& draw,
                                            const IndexSource& source, uint64_t& end);

  // Each completes a call but for its vertex buffers, and returns the vertices that it names from
  // its first; empty when there is nothing to draw. `available` is those of the longest stream.
  std::optional<uint64_t> SetIndices(Frame& frame, const DrawSources& sources,
                                     uint32_t shortest_stream, DrawCall& call);
  static std::optional<uint64_t> SetTriangleList(Frame& frame, const DrawSources& sources,
                                                 DrawCall& call);
  static std::optional<uint64_t> SetVertexRange(const DrawSources& sources, uint32_t available,
                                                DrawCall& call);

  const bool use_rect_gs_;
  ConversionScratch scratch_;
  GuestBuffers buffers_;
  RectLists rect_lists_;
  bool convert_on_workers_ = false;
  std::unique_ptr<StreamConverter> converter_;
};

}  // namespace sarn::native
