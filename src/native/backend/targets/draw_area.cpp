/*
 * Derives viewports and scissors from guest registers and converts them to host pixels. Viewport()
 * yields guest pixels, from which RowsCovered() gets the target height and HostViewport() the
 * final viewport. Doubling for an aliased surface and the resolution scale are separate steps,
 * since scissors are doubled here but scaled only by ScaleRect(). No state is kept between calls.
 */
#include "native/backend/targets/draw_area.h"

#include <algorithm>
#include <cmath>

namespace sarn::native {
namespace {

using namespace xenos_regs;

constexpr float kDefaultRows = 720;
// Desktop and phone GPUs alike take viewports of this size, between -2 and 2 times as far out.
constexpr float kLargestViewport = 16384;

float FiniteOrZero(float value) { return std::isfinite(value) ? value : 0; }

// Out of range of any target, yet far from overflowing when added or doubled.
float Bounded(float value) { return std::isnan(value) ? 0 : std::clamp(value, -1e9f, 1e9f); }

rhi::RenderViewport Scaled(rhi::RenderViewport viewport, float scale) {
  viewport.x *= scale;
  viewport.y *= scale;
  viewport.width *= scale;
  viewport.height *= scale;
  return viewport;
}

}  // namespace

rhi::RenderViewport Viewport(RegisterImage registers) {
  const ViewportControl control = registers.Viewport();
  if (!control.TransformEnable()) {
    return {.width = static_cast<float>(registers.Surface().Pitch()), .height = kDefaultRows};
  }
  const auto read = [registers](Register reg) { return Bounded(registers.Float(reg)); };
  // The scale is half the size and the offset is the centre: scales 640 and -360 with offsets 640
  // and 360 give a viewport at 0, 0 of 1280 x 720.
  const float half_width = std::abs(read(kViewportXScale));
  const float y_scale = read(kViewportYScale);
  const float min_depth = control.ZOffsetEnable() ? read(kViewportZOffset) : 0;
  const float depth = control.ZScaleEnable() ? read(kViewportZScale) : 1;
  // The translated shaders invert Y, so the usual negative scale is an upright viewport.
  return {.x = read(kViewportXOffset) - half_width,
          .y = read(kViewportYOffset) + y_scale,
          .width = 2 * half_width,
          .height = -2 * y_scale,
          .minDepth = min_depth,
          .maxDepth = min_depth + depth};
}

uint32_t RowsCovered(const rhi::RenderViewport& viewport) {
  // The absolute height counts, so a flipped viewport does not reduce the rows.
  const float bottom = viewport.y + std::abs(viewport.height);
  // Clamping before the cast keeps it in range, and clamping to one less than the maximum leaves
  // room for the added row: a bottom of 720 gives 721, one of 9000 gives 4096.
  return static_cast<uint32_t>(std::clamp<float>(bottom, 0, kMaxTargetRows - 1)) + 1;
}

rhi::RenderViewport ScaleFarPin(rhi::RenderViewport viewport, double scale) {
  // Only a range with almost no thickness close to 0 counts as pinned; an ordinary range such as 0
  // to 1 passes unchanged.
  if (scale != 1 && std::abs(viewport.maxDepth - viewport.minDepth) < 0.000001f &&
      viewport.minDepth < 0.001f) {
    viewport.minDepth = FiniteOrZero(static_cast<float>(viewport.minDepth * scale));
    viewport.maxDepth = FiniteOrZero(static_cast<float>(viewport.maxDepth * scale));
  }
  return viewport;
}

std::optional<rhi::RenderViewport> HostViewport(rhi::RenderViewport guest, RegisterImage registers,
                                                const DrawArea& area) {
  rhi::RenderViewport host = Scaled(guest, area.aliased ? 2 : 1);
  if (!registers.Viewport().TransformEnable()) {
    // Replaces the doubled viewport, because the area already has the size of the alias.
    host = {.width = static_cast<float>(area.width), .height = static_cast<float>(area.height)};
  }
  host = Scaled(host, area.scale);
  const float reach =
      std::max({std::abs(host.x), std::abs(host.y), host.width, std::abs(host.height)});
  // The limit itself is refused too. Height is not tested for 0, which Vulkan permits, unlike a
  // width of 0.
  if (host.width == 0 || reach >= kLargestViewport) return std::nullopt;
  // Vulkan wants both depths within 0 to 1 by default, but the minimum may exceed the maximum, so
  // a reversed range survives.
  host.minDepth = std::clamp(host.minDepth, 0.0f, 1.0f);
  host.maxDepth = std::clamp(host.maxDepth, 0.0f, 1.0f);
  return host;
}

rhi::RenderRect GuestScissor(RegisterImage registers, const DrawArea& area) {
  const auto edge = [&area](uint32_t guest, uint32_t limit) {
    // Doubling comes before the limit, which is already in alias pixels: 700 becomes 1400 and is
    // cut to a width of 1280.
    return static_cast<int32_t>(std::min(area.aliased ? 2 * guest : guest, limit));
  };
  const rhi::RenderRect scissor = {edge(registers.ScissorTopLeft().X(), area.width),
                                   edge(registers.ScissorTopLeft().Y(), area.height),
                                   edge(registers.ScissorBottomRight().X(), area.width),
                                   edge(registers.ScissorBottomRight().Y(), area.height)};
  // Tested after the cut, so a scissor entirely beyond the surface also counts as empty and yields
  // the full bounds.
  return scissor.left < scissor.right && scissor.top < scissor.bottom ? scissor : area.Bounds();
}

rhi::RenderRect ScaleRect(const rhi::RenderRect& rect, float scale) {
  if (scale == 1) return rect;
  const auto edge = [scale](int32_t value) {
    // Edges are rounded rather than sizes, so rectangles that share an edge still meet. At scale
    // 0.5 the edges 1 and 2 both become 1, which leaves nothing.
    return static_cast<int32_t>(std::lround(static_cast<float>(value) * scale));
  };
  return {edge(rect.left), edge(rect.top), edge(rect.right), edge(rect.bottom)};
}

}  // namespace sarn::native
