/*
 * Executes a guest clear in up to three stages. The targets that the registers select are cleared
 * first, in one pass. Cached colour targets with the same EDRAM base and tiling follow, each in
 * its own pass, so that they show the new contents too. A clear of colour 0 at the G-buffer base
 * finally resets the listed targets to alpha 1. One ClearArea, built from the selected base
 * target, serves the first two stages.
 */
#include "native/backend/targets/clears.h"

#include <algorithm>

#include "base/environment.h"
#include "base/log.h"
#include "native/backend/frame/cvars.h"
#include "native/backend/frame/frame_observer.h"
#include "native/backend/targets/draw_area.h"

namespace sarn::native {
namespace {

constexpr uint32_t kGBufferBase = 0x180;
constexpr uint32_t kMaxGBufferReports = 3;

// Bits 0 to 3 pick colour targets, bit 4 depth and bit 5 stencil: 0x31 clears colour 0, depth and
// stencil.
struct ClearFlags {
  uint32_t word;
  bool AnyColor() const { return Bits<0, 4>(word) != 0; }
  bool Color(uint32_t target) const { return Bit<0>(word >> target); }
  bool Depth() const { return Bit<4>(word); }
  bool Stencil() const { return Bit<5>(word); }
};

// Alpha is the top byte: 0x80FF0000 becomes red 1, green 0, blue 0 and alpha 128 / 255.
rhi::RenderColor UnpackColor(uint32_t argb) {
  const auto unit = [](uint32_t byte) { return static_cast<float>(byte) / 255; };
  return {unit(Bits<16, 8>(argb)), unit(Bits<8, 8>(argb)), unit(Bits<0, 8>(argb)),
          unit(Bits<24, 8>(argb))};
}

ClearArea AreaOf(const ClearCommand& command, xenos_regs::RegisterImage regs,
                 const SelectedTargets& selected) {
  // There must be a base target; Clear() returns before this call when there is none.
  const RenderTarget& base = *selected.Base();
  // An aliased target was requested with doubled pitch and rows, so its size is used as it is,
  // while scissor and rectangles still have to be doubled.
  const DrawArea surface = {.width = base.width, .height = base.rows, .aliased = selected.aliased};
  const rhi::RenderRect bounds =
      SARN_GET(sarn_native_scissor) ? GuestScissor(regs, surface) : surface.Bounds();
  // ClearArea appends to an array of kMaxClearRects without a check, so the count is capped here.
  const std::span rects =
      std::span(command.rects).first(std::min(command.rect_count, kMaxClearRects));
  return ClearArea(rects, bounds, base.width, base.rows, selected.aliased);
}

std::optional<ClearArea::Rects> RectsOn(const RenderTarget& target, const ClearArea& area) {
  return area.On(target.width, target.rows, target.scale);
}

// Depth surfaces never match, not even each other, so a colour clear does not spread to them.
bool HasSameTiling(const EdramSurface& a, const EdramSurface& b) {
  return !a.depth && !b.depth && a.pitch == b.pitch && a.msaa == b.msaa;
}

}  // namespace

// "none" names no base, and so switches the G-buffer rule off.
Clears::Clears(Edram& edram, RenderTargetCache& targets, RenderPasses& passes)
    : edram_(edram),
      targets_(targets),
      passes_(passes),
      gbuffer_alpha_bases_(
          fmt::format(",{},", EnvironmentValue("SARN_NATIVE_GBUF_ALPHA1").value_or("600"))) {}

void Clears::Clear(Frame& frame, const FramePacket& packet, const ClearCommand& command) {
  if (packet.Bytes(command.regs_offset, xenos_regs::kImageBytes).empty()) return;
  const xenos_regs::RegisterImage regs = packet.Registers(command.regs_offset);
  if (frame.observer) frame.observer->OnClear(frame, command, regs);

  const ClearFlags flags = {command.flags};
  // Stencil alone also needs the depth target, because one attachment holds both.
  SelectedTargets selected = edram_.ActiveTargets(frame, regs, RowsCovered(Viewport(regs)),
                                                  flags.Depth() || flags.Stencil());
  // The selection follows the write masks, not the clear flags. Dropping the colours here lets a
  // depth clear stay in the open pass.
  if (!flags.AnyColor()) {
    selected.colors = {};
    selected.color_count = 0;
  }
  if (!selected.Base() || !BeginPass(frame, selected)) return;

  const ClearArea area = AreaOf(command, regs, selected);
  const rhi::RenderColor color = UnpackColor(command.color);
  // The targets of one pass have one size.
  if (const auto rects = RectsOn(*selected.Base(), area)) {
    for (uint32_t i = 0; i < selected.color_count; ++i) {
      if (flags.Color(i)) passes_.ClearAttachment(frame, i, color, rects->Span());
    }
    // Set only when the depth or the stencil flag is, as the selection above asked for it on that
    // condition.
    if (selected.depth) {
      frame.list.clearDepthStencil(flags.Depth(), flags.Stencil(), ClearableDepth(command.depth),
                                   Bits<0, 8>(command.stencil), rects->rects.data(), rects->count);
    }
  }

  // This has to follow the clears above, since binding another target replaces the pass that they
  // record into.
  for (uint32_t i = 0; i < selected.color_count; ++i) {
    if (flags.Color(i)) ClearOtherFormats(frame, *selected.colors[i], area, color);
  }
  if (flags.Color(0) && regs.Color(0).EdramBase() == kGBufferBase) {
    // Pitch and sample count come from the selected target, not the registers, so that an aliased
    // surface is compared in its doubled, single-sample form.
    const EdramSurface& tiling = selected.Base()->surface;
    ClearGBufferAlpha(frame, EdramSurface::Color(regs.Color(0), tiling.pitch, tiling.msaa));
  }
}

// A clear of depth alone fits into any open pass that has that depth target.
bool Clears::BeginPass(Frame& frame, const TargetSet& targets) {
  // Without colours the depth target is not null, because Clear() has checked the base, so a pass
  // without depth cannot match.
  const bool fits =
      targets.color_count == 0 && passes_.is_open() && passes_.bound().depth == targets.depth;
  return fits || passes_.BindTargets(frame, targets);
}

// In EDRAM they are the same bytes.
void Clears::ClearOtherFormats(Frame& frame, const RenderTarget& cleared, const ClearArea& area,
                               rhi::RenderColor color) {
  for (auto& [key, other] : targets_.targets()) {
    // Only an equal base counts; a target that merely overlaps the cleared one is left alone.
    if (&other == &cleared || other.surface.base != cleared.surface.base) continue;
    if (!HasSameTiling(other.surface, cleared.surface)) continue;
    // Worked out anew for each target, whose rows and scale may differ.
    const auto rects = RectsOn(other, area);
    if (rects && passes_.BindTargets(frame, TargetSet::Only(other))) {
      frame.list.clearColor(0, color, rects->rects.data(), rects->count);
    }
  }
}

// The game's lighting expects an alpha of 1 in G-buffer surfaces that it never clears itself.
void Clears::ClearGBufferAlpha(Frame& frame, const EdramSurface& cleared) {
  for (auto& [key, target] : targets_.targets()) {
    const EdramSurface& surface = target.surface;
    if (surface.format != ColorFormat::k_8_8_8_8 || !HasSameTiling(surface, cleared)) continue;
    // The commas force a whole match: base 0x60 is looked up as ",60,", which is not found in
    // ",600,". The digits are upper case, so the list must be too.
    const bool listed =
        gbuffer_alpha_bases_.find(fmt::format(",{:X},", surface.base)) != std::string::npos;
    if (!listed || !passes_.BindTargets(frame, TargetSet::Only(target))) continue;
    // No rectangles are given, so this covers the whole target and not just the area of the
    // guest's clear.
    frame.list.clearColor(0, {.a = 1});
    // Limits the log lines over the life of this object; the clears themselves go on.
    if (gbuffer_reports_ < kMaxGBufferReports) {
      ++gbuffer_reports_;
      SARN_LOG_INFO("[native] G-buffer clear: target {:03X} cleared to alpha 1", surface.base);
    }
  }
}

}  // namespace sarn::native
