/*
 * Finds, makes and grows the host textures behind EDRAM surfaces. StartFrame() selects the map
 * that the other methods work on, so it has to run before a frame's lookups. Target() looks the
 * surface up by its key and, when the texture is absent or too short, makes a new one, which
 * Grow() moves into the old one's place after copying the picture. Multisampled targets are
 * averaged into scratch images shared by format and size.
 */
#include "native/backend/targets/render_target_cache.h"

#include <algorithm>

#include "base/log.h"
#include "native/backend/targets/draw_area.h"
#include "native/backend/targets/transfers.h"

namespace sarn::native {
namespace {

constexpr uint32_t kMinTargetWidth = 16;
constexpr uint32_t kMinScaledPitch = 1280;
constexpr size_t kMaxDepthReports = 40;
constexpr uint32_t kMaxGrowthReports = 32;

}  // namespace

void RenderTargetCache::StartFrame(const Frame& frame) {
  Map* const wanted = frame.settings.slot_targets ? &per_slot_[frame.slot] : &shared_;
  // The bound set points at targets of the map that was live until now, so it must not be taken
  // for one of the new map.
  if (wanted != live_) passes_.ForgetBound();
  live_ = wanted;
}

RenderTarget* RenderTargetCache::Target(Frame& frame, const EdramSurface& surface, uint32_t rows) {
  // Clamped before the comparison: otherwise a request above kMaxTargetRows would find even the
  // tallest target too short and grow it at each call.
  rows = std::clamp(rows, kMinTargetRows, kMaxTargetRows);
  RenderTarget* const existing = Find(surface);
  if (existing && existing->rows >= rows) return existing;

  RenderTarget created = Create(frame, surface, rows);
  // The old target is untouched at this point, so a failed growth leaves it usable at its old
  // height.
  if (!created) return nullptr;
  // An unordered_map keeps its elements in place when it rehashes, so pointers to targets stay
  // valid as others are added.
  if (!existing) return &live_->emplace(surface.Key(), std::move(created)).first->second;
  Grow(frame, *existing, std::move(created));
  return existing;
}

RenderTarget* RenderTargetCache::DepthTarget(Frame& frame, xenos_regs::DepthInfo info,
                                             uint32_t pitch, uint32_t msaa, uint32_t rows) {
  const EdramSurface surface = EdramSurface::Depth(info, pitch, msaa);
  // The size is tested first, so the set stops growing at the limit. Doubling the key frees bit 0
  // for the float flag, which the key itself leaves out.
  if (logged_depth_surfaces_.size() < kMaxDepthReports &&
      logged_depth_surfaces_.insert(2 * surface.Key() + info.IsFloat()).second) {
    SARN_LOG_INFO("[native] depth target base {:03X} pitch {} msaa {} float24 {}", surface.base,
                  pitch, msaa, int{info.IsFloat()});
  }
  return Target(frame, surface, rows);
}

RenderTarget* RenderTargetCache::Find(const EdramSurface& surface) {
  const auto found = live_->find(surface.Key());
  return found == live_->end() ? nullptr : &found->second;
}

RenderTarget RenderTargetCache::Create(Frame& frame, const EdramSurface& surface, uint32_t rows) {
  RenderTarget target;
  target.surface = surface;
  target.width = std::max(surface.pitch, kMinTargetWidth);
  target.rows = rows;
  // Only wide single-sample surfaces are scaled: at scale 1.5 a pitch of 1280 gives 1920 texels,
  // while a pitch of 640 stays 640.
  if (surface.pitch >= kMinScaledPitch && !target.IsMultisampled()) target.scale = render_scale_;
  // Assigns only the Image part and so keeps the surface, size and scale set above.
  static_cast<Image&>(target) =
      images_.Create({.width = ScaleLength(target.width, target.scale),
                      .height = ScaleLength(rows, target.scale),
                      .multisampling = {.sampleCount = target.SampleCount()},
                      .format = surface.HostFormat(),
                      .flags = surface.depth ? rhi::RenderTextureFlags::DEPTH_TARGET
                                             : rhi::RenderTextureFlags::RENDER_TARGET});
  if (!target || target.IsMultisampled()) return target;

  if (surface.depth) {
    target.stencil = images_.CreateView(target, {.format = rhi::RenderFormat::R8_UINT});
  }
  zero_filler_.ZeroTexture(frame, target);
  return target;
}

void RenderTargetCache::Grow(Frame& frame, RenderTarget& target, RenderTarget taller) {
  if (growth_reports_ < kMaxGrowthReports) {
    ++growth_reports_;
    const EdramSurface& surface = target.surface;
    SARN_LOG_INFO("[native] target {:03X} fmt {} depth {} pitch {} grows {} -> {} rows",
                  surface.base, static_cast<uint32_t>(surface.format), surface.depth, surface.pitch,
                  target.rows, taller.rows);
  }
  // Has to come first, while the old texture is still in the target. Rows below the old bounds
  // keep what Create() left there.
  CopyRect(frame, passes_, target, taller, target.Bounds());

  // Framebuffers are looked up by texture pointer, so those made with the old texture must go
  // before it does.
  passes_.ForgetTargets(frame);
  // Commands already recorded, the copy above among them, still use the old objects, so these are
  // retired and not destroyed here. The next in-pass resolve makes a new input set for the new
  // texture.
  frame.retired.Retire(std::move(target.input_set));
  target.stencil.Retire(frame.retired);
  target.Retire(frame.retired);
  // The picture lives on, and so does what is known about it.
  taller.holds_float10 = target.holds_float10;
  taller.stamp = target.stamp;
  // Moving into the same object keeps its address, which bound target sets and callers hold.
  target = std::move(taller);
}

Image* RenderTargetCache::ResolveToScratch(Frame& frame, RenderTarget& multisampled,
                                           const rhi::RenderRect& rect) {
  Image* const scratch = MsaaScratch(multisampled);
  if (scratch) ResolveSamples(frame, passes_, multisampled, rect, *scratch, rect.left, rect.top);
  return scratch;
}

Image* RenderTargetCache::MsaaScratch(const RenderTarget& target) {
  // The first use inserts an empty image. If making it fails, the empty entry stays and the next
  // call tries again.
  Image& scratch = scratch_[{target.format, target.width, target.rows}];
  if (!scratch) {
    // Guest pixels serve as texels here because Create() leaves multisampled targets at scale 1.
    scratch = images_.Create({.width = target.width,
                              .height = target.rows,
                              .format = target.format,
                              .flags = rhi::RenderTextureFlags::RENDER_TARGET});
  }
  return scratch ? &scratch : nullptr;
}

uint64_t RenderTargetCache::ApproximateBytes() const {
  uint64_t bytes = 0;
  for (const auto& [key, target] : *live_) {
    bytes += uint64_t{target.width} * target.rows * std::max(target.surface.msaa, 1u) * 4;
  }
  return bytes;
}

}  // namespace sarn::native
