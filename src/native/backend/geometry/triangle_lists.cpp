/*
 * Rewrites fans and quads as triangles around a hub vertex, so that one loop serves both
 * primitives.
 */
#include "native/backend/geometry/triangle_lists.h"

#include <algorithm>
#include <array>

#include "native/xenos/primitives.h"

namespace sarn::native {

uint32_t TriangleCount(uint32_t primitive, uint32_t vertices) {
  // An incomplete last quad is dropped: 7 vertices give 7 / 4 * 2 = 2 triangles.
  if (primitive == kQuadList) return vertices / 4 * 2;
  return vertices > 2 ? vertices - 2 : 0;
}

uint64_t WriteTriangles(uint32_t primitive, uint32_t triangles, const IndexSource* indices,
                        uint32_t first_vertex, uint8_t* target) {
  using Triangle = std::array<uint32_t, 3>;
  const auto vertex = [&](uint32_t i) {
    return indices ? indices->At(i).value_or(0) : first_vertex + i;
  };
  uint32_t highest = 0;
  for (uint32_t t = 0; t < triangles; ++t, target += sizeof(Triangle)) {
    // A quad is a fan of two triangles.
    const uint32_t hub = primitive == kQuadList ? t / 2 * 4 : 0;
    // Triangle 3 of a quad list has hub 4 and rim 6, so vertices 4, 6, 7; in a fan it is 0, 4, 5.
    const uint32_t rim = primitive == kQuadList ? hub + t % 2 + 1 : t + 1;
    const Triangle triangle = {vertex(hub), vertex(rim), vertex(rim + 1)};
    highest = std::max({highest, triangle[0], triangle[1], triangle[2]});
    StoreLittle<Triangle>(target, triangle);
  }
  return uint64_t{highest} + 1;
}

}  // namespace sarn::native
