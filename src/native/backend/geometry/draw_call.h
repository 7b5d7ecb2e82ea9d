#pragma once

#include <array>
#include <cstdint>

#include "native/packet/commands.h"
#include "render_interface/command_list.h"

namespace sarn::native {

// Of vertices and indices in the upload ring.
inline constexpr uint64_t kGeometryAlignment = 16;

// By guest stream. A view without a buffer is a stream that the draw does not use.
using VertexBuffers = std::array<rhi::RenderVertexBufferView, kMaxStreams>;

// A guest draw's geometry as the host draws it.
struct DrawCall {
  VertexBuffers vertex_buffers = {};
  rhi::RenderIndexBufferView indices = {};  // Without a buffer the draw is not indexed.
  uint32_t first = 0;                       // Index, or vertex.
  uint32_t count = 0;
  int32_t base_vertex = 0;
};

}  // namespace sarn::native
