#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "native/backend/frame/frame.h"
#include "native/backend/geometry/conversion_scratch.h"
#include "native/backend/geometry/draw_call.h"
#include "native/backend/geometry/rect_expansion.h"

namespace sarn::native {

// Expands rect lists on the CPU. They are mostly full-screen passes that rarely change, so each
// draw site keeps its triangles in buffers of its own; one that keeps changing uses the upload
// ring. Render thread only.
class RectLists {
 public:
  RectLists(rhi::RenderDevice& device, ConversionScratch& scratch)
      : device_(device), scratch_(scratch) {}

  // Fills in an empty `call`. False when the draw has no rectangle or lacks data, or memory runs
  // out.
  bool RectDraw(Frame& frame, const DrawSources& sources, const vertex_layout::HostLayout& layout,
                DrawCall& call);

  // Once per frame: forgets sites that are no longer drawn.
  void EvictRectCache(Frame& frame);

  size_t site_count() const { return sites_.size(); }

 private:
  using Streams = std::array<GuestVertices, kMaxStreams>;

  struct Site {
    std::optional<uint64_t> content;
    bool cached = false;  // The buffers hold the triangles of `content`.
    uint32_t changes = 0;
    uint64_t last_used = 0;
    std::array<std::unique_ptr<rhi::RenderBuffer>, kMaxStreams> buffers;
    VertexBuffers views = {};
  };

  std::optional<Streams> FindStreams(const DrawSources& sources,
                                     const vertex_layout::HostLayout& layout) const;
  // Into the upload ring, by the guest's vertex numbers.
  bool NumberedDraw(Frame& frame, const Streams& streams, const vertex_layout::HostLayout& layout,
                    DrawCall& call);
  uint64_t ContentHash(const Streams& streams) const;
  void ConvertCorners(Frame& frame, const Streams& streams,
                      const vertex_layout::HostLayout& layout);
  bool Refresh(Frame& frame, const vertex_layout::HostLayout& layout, uint64_t content, Site& site);
  // Into new buffers of the site, or into the upload ring without one.
  std::optional<VertexBuffers> Expand(Frame& frame, const vertex_layout::HostLayout& layout,
                                      Site* site);
  std::optional<UploadRing::Allocation> ReplaceBuffer(Frame& frame,
                                                      std::unique_ptr<rhi::RenderBuffer>& buffer,
                                                      uint64_t bytes);

  rhi::RenderDevice& device_;
  ConversionScratch& scratch_;
  std::unordered_map<uint64_t, Site> sites_;
  // Of the draw being expanded.
  std::vector<RectCorners> rects_;
  std::array<std::vector<uint8_t>, kMaxStreams> converted_;
  FourthCorners fourth_corners_;
};

}  // namespace sarn::native
