/*
 * Completes rectangles given by three corners and writes them as two triangles each. RectGather
 * numbers the corners, PutRightAngleFirst rotates them, and the remaining functions write either
 * six plain vertices per rectangle or numbered vertices with indices. The rotation must come
 * first, because the fourth corner is computed on the assumption that the first one has the right
 * angle. A corner of kNoVertex fails Holds, so such a rectangle becomes zeros and is not read out
 * of range.
 */
#include "native/backend/geometry/rect_expansion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "native/backend/geometry/host_element.h"

namespace sarn::native {
namespace {

constexpr int64_t kHighestVertex = 0xFFFFFF;

// Takes 64 signed bits so that a negative base vertex, or a number before the first captured
// vertex, arrives as a negative value and not as a large wrapped one.
uint32_t UsableVertex(int64_t vertex) {
  return vertex >= 0 && vertex <= kHighestVertex ? static_cast<uint32_t>(vertex) : kNoVertex;
}

// Uses x and y alone. The squares suffice, since the results are only compared with each other.
float SquaredDistance(const ElementValue& p, const ElementValue& q) {
  const float x = p[0] - q[0];
  const float y = p[1] - q[1];
  return std::fma(y, y, x * x);
}

// The corner opposite the longest edge.
std::optional<int> RightAngleCorner(const std::array<ElementValue, 3>& corners) {
  const float d01 = SquaredDistance(corners[0], corners[1]);
  const float d12 = SquaredDistance(corners[1], corners[2]);
  const float d20 = SquaredDistance(corners[2], corners[0]);
  // A NaN in any of the three distances reaches the sum, so one test covers them all.
  if (std::isnan(d01 + d12 + d20)) return std::nullopt;
  // For (0,0), (4,0), (4,3) the squares are d01 = 16, d12 = 9 and d20 = 25, so the answer is
  // corner 1. On a tie the lower corner wins.
  if (d12 >= d20 && d12 >= d01) return 0;
  return d20 >= d01 ? 1 : 2;
}

std::array<ElementValue, 3> ReadCorners(const RectCorners& rect, const HostVertices& vertices,
                                        rhi::RenderFormat format, uint32_t offset) {
  std::array<ElementValue, 3> values;
  std::ranges::transform(rect, values.begin(), [&](uint32_t corner) {
    return ReadHostElement(format, vertices.Vertex(corner) + offset);
  });
  return values;
}

void WriteFourthCorner(const RectCorners& rect, const HostVertices& vertices, uint8_t* target) {
  for (const vertex_layout::ElementFormat& element : vertices.format.Elements()) {
    const rhi::RenderFormat format = element.type.host_format;
    const auto [a, b, c] = ReadCorners(rect, vertices, format, element.host_offset);
    ElementValue opposite;
    // With a = (4,0), b = (4,3) and c = (0,0) the fourth corner is (0,3). The same sum extends the
    // other elements, such as colours, across the rectangle.
    for (size_t i = 0; i < opposite.size(); ++i) opposite[i] = b[i] + c[i] - a[i];
    WriteHostElement(format, opposite, target + element.host_offset);
  }
}

}  // namespace

bool HostVertices::Holds(const RectCorners& rect) const {
  // Tests only where the highest corner begins, so `bytes` must consist of whole vertices. The
  // 64-bit product keeps kNoVertex from wrapping into range.
  return uint64_t{std::ranges::max(rect)} * format.host_stride < bytes.size();
}

bool RectGather(const DrawSources& sources, std::vector<RectCorners>& rects) {
  const DrawCommand& draw = sources.draw();
  const std::optional<IndexSource> indices = draw.indexed ? sources.Indices() : std::nullopt;
  if (draw.indexed && !indices) return false;

  const auto vertex = [&](uint32_t i) {
    const int64_t first = sources.first_vertex();
    if (!indices) return UsableVertex(int64_t{draw.start} + i - first);
    const std::optional<uint32_t> index = indices->At(i);
    // Index 105 with base vertex -5 and first vertex 100 becomes host vertex 0. An index beyond
    // the data spoils only its own rectangle.
    return index ? UsableVertex(int64_t{*index} + draw.base_vertex - first) : kNoVertex;
  };
  // Leftover corners are dropped: a count of 8 gives 2 rectangles.
  rects.resize(draw.count / 3);
  for (uint32_t rect = 0; rect < rects.size(); ++rect) {
    rects[rect] = {vertex(3 * rect), vertex(3 * rect + 1), vertex(3 * rect + 2)};
  }
  return !rects.empty();
}

void PutRightAngleFirst(std::span<RectCorners> rects, const HostVertices& vertices,
                        const rhi::RenderInputElement& position) {
  for (RectCorners& rect : rects) {
    const std::optional<int> corner =
        vertices.Holds(rect)
            ? RightAngleCorner(ReadCorners(rect, vertices, position.format, position.offset))
            : std::nullopt;
    if (corner) {
      // A rotation keeps the cyclic order and so the winding: with corner 2, {5, 6, 7} becomes {7,
      // 5, 6}.
      std::ranges::rotate(rect, rect.begin() + *corner);
    } else {
      rect.fill(kNoVertex);
    }
  }
}

void RectExpand(std::span<const RectCorners> rects, const HostVertices& vertices, uint8_t* target) {
  const size_t stride = vertices.format.host_stride;
  for (const RectCorners& rect : rects) {
    if (!vertices.Holds(rect)) {
      target = std::fill_n(target, kVerticesPerRect * stride, 0);
      continue;
    }
    // The triangles are 0 1 2 and 2 1 3. They run along the shared edge in opposite directions,
    // which gives both the same winding; the fourth corner is written last.
    for (const uint32_t corner : {rect[0], rect[1], rect[2], rect[2], rect[1]}) {
      target = std::copy_n(vertices.Vertex(corner), stride, target);
    }
    WriteFourthCorner(rect, vertices, target);
    target += stride;
  }
}

void RectNumberedVertices(std::span<const RectCorners> rects, const HostVertices& vertices,
                          uint32_t fourth, uint8_t* target) {
  const size_t stride = vertices.format.host_stride;
  // With stride 16, `fourth` 10 and 8 converted vertices, 128 bytes are copied and 32 zeroed, so
  // the fourth corners start at byte 160.
  const size_t kept = std::min(vertices.bytes.size(), size_t{fourth} * stride);
  target = std::fill_n(std::copy_n(vertices.bytes.data(), kept, target), fourth * stride - kept, 0);
  for (const RectCorners& rect : rects) {
    if (vertices.Holds(rect)) {
      WriteFourthCorner(rect, vertices, target);
    } else {
      std::fill_n(target, stride, 0);
    }
    target += stride;
  }
}

void RectNumberedIndices(std::span<const RectCorners> rects, uint32_t fourth, uint32_t* target) {
  for (const RectCorners& rect : rects) {
    if (std::ranges::find(rect, kNoVertex) != rect.end()) {
      target = std::fill_n(target, kVerticesPerRect, 0);
    } else {
      target =
          std::ranges::copy(std::array{rect[0], rect[1], rect[2], rect[2], rect[1], fourth}, target)
              .out;
    }
    // Advances for a degenerate rectangle too, because RectNumberedVertices writes a fourth corner
    // for each one.
    ++fourth;
  }
}

}  // namespace sarn::native
