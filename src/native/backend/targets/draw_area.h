// The rectangles of a draw on the host: the surface that it draws into, its viewport and scissor in
// host pixels. Pure functions; targets use them for clears and resolves too.
#pragma once

#include <cstdint>
#include <optional>

#include "native/xenos/registers.h"
#include "render_interface/pipeline.h"

namespace sarn::native {

inline constexpr uint32_t kMaxTargetRows = 4096;

// The surface that a draw's pixel coordinates refer to: colour target 0, else the depth target.
struct DrawArea {
  uint32_t width = 0;  // Unscaled.
  uint32_t height = 0;
  // A four-sample surface drawn into its single-sample alias, where every coordinate doubles.
  bool aliased = false;
  float scale = 1;
  bool multisampled = false;
  bool is_color = false;

  rhi::RenderRect Bounds() const {
    return {0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
  }
};

// In guest pixels; a negative height flips Y. Without the viewport transform it is the surface's
// pitch by 720 rows. Every value is finite.
rhi::RenderViewport Viewport(xenos_regs::RegisterImage registers);

// How many rows a target needs to hold the viewport; at most kMaxTargetRows.
uint32_t RowsCovered(const rhi::RenderViewport& viewport);

// Moves a depth range that is pinned to the far plane (which is 0 in this game).
rhi::RenderViewport ScaleFarPin(rhi::RenderViewport viewport, double scale);

// The guest's viewport in the pixels of the host texture, within what Vulkan accepts. Empty when
// it has no width or is too large for any device.
std::optional<rhi::RenderViewport> HostViewport(rhi::RenderViewport guest,
                                                xenos_regs::RegisterImage registers,
                                                const DrawArea& area);

// In unscaled pixels, cut to the surface. An empty guest scissor means the whole surface.
rhi::RenderRect GuestScissor(xenos_regs::RegisterImage registers, const DrawArea& area);

// Rounds each edge to the nearest pixel, halves away from zero.
rhi::RenderRect ScaleRect(const rhi::RenderRect& rect, float scale);

}  // namespace sarn::native
