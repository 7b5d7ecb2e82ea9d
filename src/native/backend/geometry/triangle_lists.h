// Triangle fans and quad lists, which the host cannot draw, as 32-bit triangle lists.
#pragma once

#include <cstdint>

#include "native/backend/geometry/draw_sources.h"

namespace sarn::native {

// For a fan or quad list of `vertices` vertices.
uint32_t TriangleCount(uint32_t primitive, uint32_t vertices);

// Writes three indices for each triangle. A guest index beyond the data becomes 0; without
// `indices` the vertices are numbered from `first_vertex`. Returns the highest index written,
// plus 1.
uint64_t WriteTriangles(uint32_t primitive, uint32_t triangles, const IndexSource* indices,
                        uint32_t first_vertex, uint8_t* target);

}  // namespace sarn::native
