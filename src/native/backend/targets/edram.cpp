/*
 * Selects render targets for the guest's surface registers. It first decides whether a four-sample
 * surface is replaced by its alias, then fetches each target and has the alias trackers repair the
 * colours. Finally all targets are brought to equal height. A failure at any step gives an empty
 * selection, never a partial one.
 */
#include "native/backend/targets/edram.h"

#include <algorithm>

namespace sarn::native {
namespace {

uint32_t ColorCount(xenos_regs::RegisterImage regs) {
  if (!regs.Edram().BindsColor()) return 0;
  // Counts to the last written target, so masks on 0 and 2 give 3 and include the unwritten target
  // 1.
  uint32_t count = xenos_regs::kColorTargets;
  while (count > 0 && regs.WriteMask().Target(count - 1) == 0) --count;
  return count;
}

}  // namespace

SelectedTargets Edram::ActiveTargets(Frame& frame, xenos_regs::RegisterImage regs, uint32_t rows,
                                     bool want_depth) {
  SelectedTargets selected;
  selected.color_count = ColorCount(regs);
  if (selected.color_count == 0 && !want_depth) return {};

  uint32_t pitch = regs.Surface().Pitch();
  uint32_t msaa = regs.Surface().MsaaCode();
  // All selected surfaces must be redirected, since the targets of one pass share a sample count.
  selected.aliased = msaa == kMsaa4x && IsRedirected(regs, selected.color_count, want_depth);
  if (selected.aliased) {
    // Four samples become 2 x 2 pixels: pitch 640 with 360 rows turns into 1280 x 720.
    pitch *= 2;
    rows *= 2;
    msaa = kMsaa1x;
  }

  for (uint32_t i = 0; i < selected.color_count; ++i) {
    RenderTarget* const target =
        targets_.Target(frame, EdramSurface::Color(regs.Color(i), pitch, msaa), rows);
    if (!target) return {};
    tile_aliases_.Repair(frame, *target);
    msaa_aliases_.Repair(frame, *target);
    // Stamps only grow, so the larger of two marks the target activated later.
    target->stamp = ++activations_;
    selected.colors[i] = target;
  }
  if (want_depth) {
    selected.depth = targets_.DepthTarget(frame, regs.Depth(), pitch, msaa, rows);
    if (!selected.depth) return {};
    if (!selected.aliased) msaa_aliases_.LearnDepthRedirect(selected);
  }
  return EqualizeRows(frame, selected) ? selected : SelectedTargets{};
}

bool Edram::IsRedirected(xenos_regs::RegisterImage regs, uint32_t color_count,
                         bool want_depth) const {
  const uint32_t pitch = regs.Surface().Pitch();
  for (uint32_t i = 0; i < color_count; ++i) {
    if (!msaa_aliases_.IsRedirected(regs.Color(i).EdramBase(), pitch, false)) return false;
  }
  return !want_depth || msaa_aliases_.IsRedirected(regs.Depth().EdramBase(), pitch, true);
}

bool Edram::EqualizeRows(Frame& frame, const TargetSet& selected) {
  uint32_t rows = selected.depth ? selected.depth->rows : 0;
  for (const RenderTarget* color : selected.Colors()) rows = std::max(rows, color->rows);
  const auto is_tall_enough = [&](const RenderTarget* target) {
    if (!target || target->rows == rows) return true;
    const EdramSurface surface = target->surface;
    // The result is only tested for null and the selection keeps its pointers, so this relies on
    // the cache growing the same object.
    return targets_.Target(frame, surface, rows) != nullptr;
  };
  return std::ranges::all_of(selected.colors, is_tall_enough) && is_tall_enough(selected.depth);
}

}  // namespace sarn::native
