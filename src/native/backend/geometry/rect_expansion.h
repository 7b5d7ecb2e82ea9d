// A rect list gives three corners of each rectangle. These pure functions make two triangles of it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "native/backend/geometry/draw_sources.h"

namespace sarn::native {

inline constexpr uint32_t kVerticesPerRect = 6;
inline constexpr uint32_t kNoVertex = UINT32_MAX;

// The vertex numbers of three corners. One that is kNoVertex makes the rectangle degenerate.
using RectCorners = std::array<uint32_t, 3>;

// One stream's vertices, already converted.
struct HostVertices {
  const vertex_layout::StreamFormat& format;
  std::span<const uint8_t> bytes;

  bool Holds(const RectCorners& rect) const;
  const uint8_t* Vertex(uint32_t index) const {
    return bytes.data() + size_t{index} * format.host_stride;
  }
};

// Replaces `rects` by the draw's. False when it has none, or lacks its indices.
bool RectGather(const DrawSources& sources, std::vector<RectCorners>& rects);

// Rotates each rectangle so that its first corner is the one with the right angle. One whose
// positions are missing or not numbers becomes degenerate.
void PutRightAngleFirst(std::span<RectCorners> rects, const HostVertices& vertices,
                        const rhi::RenderInputElement& position);

// Writes kVerticesPerRect vertices for each rectangle; zeros for one that cannot be drawn.
void RectExpand(std::span<const RectCorners> rects, const HostVertices& vertices, uint8_t* target);

// For a vertex shader that fetches vertices itself, and so must see the guest's numbers: the
// rectangles' corners keep theirs, and the fourth corner of rectangle r is vertex `fourth` + r.
// Writes the vertices 0 to `fourth` - 1, zero where the stream has none, then the fourth corners.
void RectNumberedVertices(std::span<const RectCorners> rects, const HostVertices& vertices,
                          uint32_t fourth, uint8_t* target);
// Writes kVerticesPerRect indices of those vertices for each rectangle; zeros for one that cannot
// be drawn.
void RectNumberedIndices(std::span<const RectCorners> rects, uint32_t fourth, uint32_t* target);

}  // namespace sarn::native
