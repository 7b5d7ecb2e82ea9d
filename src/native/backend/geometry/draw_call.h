#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "native/packet/commands.h"
#include "render_interface/command_list.h"

namespace sarn::native {

// Of vertices and indices in the upload ring.
inline constexpr uint64_t kGeometryAlignment = 16;

// By guest stream. A view without a buffer is a stream that the draw does not use.
using VertexBuffers = std::array<rhi::RenderVertexBufferView, kMaxStreams>;

// A rect list drawn for a vertex shader that fetches its own vertices, which sees the guest's
// vertex numbers: the fourth corner of rectangle r is vertex `first` + r, and it fetches what the
// rectangle's first corner fetches.
struct FourthCorners {
  uint32_t first = 0;
  // The corners of each rectangle, the right angle first; UINT32_MAX in one that is not drawn.
  std::span<const std::array<uint32_t, 3>> rects;
};

// A guest draw's geometry as the host draws it.
struct DrawCall {
  VertexBuffers vertex_buffers = {};
  rhi::RenderIndexBufferView indices = {};  // Without a buffer the draw is not indexed.
  uint32_t first = 0;                       // Index, or vertex.
  uint32_t count = 0;
  int32_t base_vertex = 0;
  const FourthCorners* fourth_corners = nullptr;  // Until the next draw.
};

}  // namespace sarn::native
