/*
 * Keeps a single-sample target and the four-sample surface in the same memory in step. Repair()
 * compares the stamps of the two; when the four-sample side is newer, it notes a redirect and
 * stretches that picture over the target. LearnDepthRedirect() extends a known colour redirect to
 * the depth surface, and IsRedirected() answers from the same set, from which nothing is removed.
 */
#include "native/backend/targets/msaa_aliases.h"

#include <algorithm>

#include "base/log.h"
#include "native/backend/targets/occlusion_queries.h"

namespace sarn::native {
namespace {

constexpr uint32_t kMaxReports = 8;

// The base fills the low 12 bits, the pitch starts at bit 12 and depth is bit 31. Base 0x2D0 with
// pitch 640 gives 0x2802D0 for colour and 0x802802D0 for depth. A base of 4096 or more would run
// into the pitch.
uint32_t RedirectKey(uint32_t base, uint32_t pitch, bool depth) {
  return base | pitch << 12 | uint32_t{depth} << 31;
}

}  // namespace

bool MsaaAliases::IsRedirected(uint32_t base, uint32_t pitch, bool depth) const {
  return redirects_.contains(RedirectKey(base, pitch, depth));
}

void MsaaAliases::Repair(Frame& frame, RenderTarget& target) {
  if (target.scale != 1) return;
  RenderTarget* const source = FourSampleAlias(target);
  // Without a strictly newer alias, the target already holds the latest picture.
  if (!source || source->stamp <= target.stamp) return;

  LearnRedirect(target.surface.base, source->surface.pitch, false);
  // Limits the log alone; the copy is made however many were reported.
  if (reports_ < kMaxReports) {
    ++reports_;
    SARN_LOG_INFO(
        "[native] msaa alias: surface {:03X} pitch {} (1x) takes the 4x MSAA pitch {} samples",
        target.surface.base, target.surface.pitch, source->surface.pitch);
  }
  // The game's queries count its own draws alone.
  if (!frame.counting) return Stretch(frame, *source, target);
  frame.counting->Uncounted(frame, [&] { Stretch(frame, *source, target); });
}

void MsaaAliases::LearnDepthRedirect(const TargetSet& selected) {
  if (redirects_.empty()) return;
  const RenderTarget* const depth = FourSampleAlias(*selected.depth);
  if (!depth) return;
  const uint32_t pitch = depth->surface.pitch;
  if (std::ranges::any_of(selected.Colors(), [&](const RenderTarget* color) {
        return IsRedirected(color->surface.base, pitch, false);
      })) {
    LearnRedirect(depth->surface.base, pitch, true);
  }
}

void MsaaAliases::LearnRedirect(uint32_t base, uint32_t pitch, bool depth) {
  // A known redirect ends here, so each is logged once.
  if (!redirects_.insert(RedirectKey(base, pitch, depth)).second) return;
  SARN_LOG_INFO(
      "[native] msaa redirect: {} {:03X} pitch {} 4x MSAA draws render into its 1x pitch {} alias",
      depth ? "depth" : "color", base, pitch, 2 * pitch);
}

RenderTarget* MsaaAliases::FourSampleAlias(const RenderTarget& target) {
  // Works on a copy in which only pitch and sample count change: a single-sample pitch of 1280
  // looks for a four-sample surface of pitch 640. An odd pitch has no such half.
  EdramSurface surface = target.surface;
  if (target.IsMultisampled() || surface.pitch == 0 || surface.pitch % 2 != 0) return nullptr;
  surface.pitch /= 2;
  surface.msaa = kMsaa4x;
  return targets_.Find(surface);
}

void MsaaAliases::Stretch(Frame& frame, RenderTarget& source, RenderTarget& target) {
  // Covers what both hold, as each source pixel becomes two by two target pixels. The source size
  // is rounded up: a width of 5 needs 3 source pixels.
  const auto width = static_cast<int32_t>(std::min(target.width, 2 * source.width));
  const auto rows = static_cast<int32_t>(std::min(target.rows, 2 * source.rows));
  const Image* averaged =
      targets_.ResolveToScratch(frame, source, {0, 0, (width + 1) / 2, (rows + 1) / 2});
  const rhi::RenderPipeline* pipeline = copies_.ResolvePipeline(target.format);
  const rhi::RenderFramebuffer* framebuffer = passes_.Framebuffer(TargetSet::Only(target));
  if (!averaged || !pipeline || !framebuffer) return;

  // They are older than the picture that is copied, and must not be applied on top of it.
  passes_.FlushClears(frame, target);
  passes_.ForgetBound();
  // Has to come before the pass begins, since a barrier closes a pass.
  passes_.Transition(frame, target, rhi::RenderTextureLayout::COLOR_WRITE);
  passes_.BeginOwnPass(frame, *framebuffer, "clear pass", "clear pass");
  copies_.Draw(frame, *pipeline, {0, 0, width, rows},
               {.texture_index = averaged->sampled.descriptor, .mode = kColorModeDoubleSize});
}

}  // namespace sarn::native
