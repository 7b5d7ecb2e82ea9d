/*
 * Cuts the rectangles of a clear to the guest bounds on construction and keeps them unscaled, so
 * that On() can fit the same area to several targets of different size and scale.
 */
#include "native/backend/targets/clear_area.h"

#include <algorithm>

#include "native/backend/targets/draw_area.h"
#include "native/backend/targets/render_target.h"

namespace sarn::native {
namespace {

rhi::RenderRect Clip(const ClearRect& rect, int64_t factor, const rhi::RenderRect& bounds) {
  const auto edge = [=](int32_t value, int32_t low, int32_t high) {
    // The factor is 64-bit, so doubling a large coordinate cannot overflow before the clamp.
    return static_cast<int32_t>(std::clamp<int64_t>(value * factor, low, high));
  };
  return {edge(rect.x1, bounds.left, bounds.right), edge(rect.y1, bounds.top, bounds.bottom),
          edge(rect.x2, bounds.left, bounds.right), edge(rect.y2, bounds.top, bounds.bottom)};
}

}  // namespace

ClearArea::ClearArea(std::span<const ClearRect> guest_rects, const rhi::RenderRect& bounds,
                     uint32_t width, uint32_t rows, bool doubled)
    : whole_(guest_rects.empty() && bounds == RectOfSize(width, rows)) {
  if (guest_rects.empty()) rects_ = {.rects = {bounds}, .count = 1};
  for (const ClearRect& rect : guest_rects) {
    rects_.rects[rects_.count++] = Clip(rect, doubled ? 2 : 1, bounds);
  }
}

std::optional<ClearArea::Rects> ClearArea::On(uint32_t width, uint32_t rows, float scale) const {
  Rects result;
  // The empty list stands for the whole attachment, whatever the size of the target asked about.
  if (whole_) return result;
  for (const rhi::RenderRect& rect : rects_.Span()) {
    const rhi::RenderRect scaled = ScaleRect(
        Clip({rect.left, rect.top, rect.right, rect.bottom}, 1, RectOfSize(width, rows)), scale);
    // Rounding can make a thin rectangle empty, so this is tested after scaling.
    if (!IsEmpty(scaled)) result.rects[result.count++] = scaled;
  }
  // An empty list returned here would clear everything instead of nothing.
  if (result.count == 0) return std::nullopt;
  return result;
}

}  // namespace sarn::native
