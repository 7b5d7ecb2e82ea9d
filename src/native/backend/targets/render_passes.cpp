/*
 * Opens and closes render passes and tracks the layout of each image it transitions. `open_` tells
 * whether draws can still join the bound targets; barriers and compute work clear it, and the next
 * pass has to be begun anew. Clears can wait on their target until a pass on it begins or
 * something other than a colour write needs its contents. BeginPass() therefore does its barriers
 * first, then sets the framebuffer, and applies the waiting clears last.
 */
#include "native/backend/targets/render_passes.h"

#include <fmt/core.h>

#include <algorithm>
#include <string>

#include "native/backend/frame/cvars.h"
#include "native/backend/targets/occlusion_queries.h"

namespace sarn::native {
namespace {

using Layout = rhi::RenderTextureLayout;
using Stages = rhi::RenderBarrierStages;

constexpr uint32_t kMinCoarseShadingWidth = 640;

// The names stand in the order of the enum's values; a value past the end gives "?".
const char* NameOf(Layout layout) {
  static constexpr const char* kNames[] = {
      "UNKNOWN",     "GENERAL",   "SHADER_READ",    "COLOR_WRITE",  "DEPTH_WRITE", "DEPTH_READ",
      "COPY_SOURCE", "COPY_DEST", "RESOLVE_SOURCE", "RESOLVE_DEST", "PRESENT"};
  const auto index = static_cast<size_t>(layout);
  return index < std::size(kNames) ? kNames[index] : "?";
}

bool Contains(const TargetSet& targets, const Image& image) {
  return targets.depth == &image || std::ranges::count(targets.colors, &image) != 0;
}

std::string TimerLabel(const TargetSet& targets) {
  const RenderTarget& base = *targets.Base();
  const bool has_color = targets.color_count != 0;
  return fmt::format("targets {}x{} {}c fmt {}{}{}", base.width, base.rows, targets.color_count,
                     has_color ? static_cast<uint32_t>(base.format) : 0,
                     targets.depth ? " +depth" : "",
                     has_color && base.IsMultisampled() ? " msaa" : "");
}

// Only the large passes with depth are the 3D scene; the rest is post-processing and interface.
int32_t CoarsenessOf(const TargetSet& targets) {
  const bool is_scene = targets.depth && targets.color_count != 0 &&
                        targets.colors[0]->width >= kMinCoarseShadingWidth;
  // A negative setting counts as 0, which is off.
  return is_scene ? std::max(SARN_GET(sarn_native_coarse_shading), 0) : 0;
}

}  // namespace

bool RenderPasses::BeginPass(Frame& frame, const TargetSet& targets) {
  // Looked up first, so that a failure returns before anything is recorded or the bound set
  // changes.
  const rhi::RenderFramebuffer* framebuffer = Framebuffer(targets);
  if (!framebuffer) return false;
  // Must run before the transitions and the new bound set, because it judges by the old `open_`
  // and `bound_`.
  if (frame.passes.enabled()) ExplainPass(frame, targets);

  for (RenderTarget* color : targets.Colors()) Transition(frame, *color, Layout::COLOR_WRITE);
  if (targets.depth) Transition(frame, *targets.depth, Layout::DEPTH_WRITE);
  // May end one query and begin another, which has to happen outside a pass and thus before the
  // framebuffer is set.
  if (frame.counting) frame.counting->PassBegins(frame, targets.Base()->scale);
  frame.list.setFramebuffer(framebuffer);
  if (frame.timer.timing()) frame.timer.PassStamp(frame.list, TimerLabel(targets));
  coarseness_ = CoarsenessOf(targets);
  ShadeCoarsely(frame, true);

  bound_ = targets;
  open_ = true;
  draws_in_pass_ = 0;
  ++passes_begun_;
  frame.bound.ForgetPass();
  ApplyPendingClears(frame);
  return true;
}

void RenderPasses::ShadeCoarsely(Frame& frame, bool coarse) const {
  if (coarseness_ == 0) return;
  // Coarseness 1 shades blocks of 2x1 pixels, 2 and above blocks of 2x2. With `coarse` false the
  // rate is 1x1.
  frame.list.setFragmentShadingRate(coarse ? 2 : 1, coarse && coarseness_ > 1 ? 2 : 1);
}

void RenderPasses::ExplainPass(Frame& frame, const TargetSet& targets) const {
  // A pass that is still open was not closed by a barrier or an end, so the change of targets is
  // the reason.
  if (open_) return frame.passes.PassBegin("target change");
  const char* what = targets == bound_ ? "RESTART after " : "new targets after ";
  frame.passes.PassBegin(what + frame.passes.reason());
}

void RenderPasses::ApplyPendingClears(Frame& frame) {
  for (uint32_t i = 0; i < bound_.color_count; ++i) {
    std::vector<PendingClear>& pending = bound_.colors[i]->pending_clears;
    // In the order they were deferred, so that where two overlap the later one wins.
    for (const PendingClear& clear : pending) {
      ClearAttachment(frame, i, clear.color, {&clear.rect, 1});
    }
    pending.clear();
  }
}

void RenderPasses::BeginOwnPass(Frame& frame, const rhi::RenderFramebuffer& framebuffer,
                                std::string_view reason, std::string_view timer_label) {
  frame.list.setFramebuffer(&framebuffer);
  frame.passes.PassBegin(reason);
  frame.timer.PassStamp(frame.list, timer_label);
  frame.passes.SetReason(reason);
  // The game's draws must not join this pass, so it never counts as open. `bound_` is left as it
  // was, and a caller that needs it gone calls ForgetBound().
  open_ = false;
}

const rhi::RenderFramebuffer* RenderPasses::Framebuffer(const TargetSet& targets) {
  Attachments attachments = {};
  for (uint32_t i = 0; i < targets.color_count; ++i) {
    attachments[i] = targets.colors[i]->texture.get();
  }
  // Depth has the last slot whatever the number of colours, so it cannot be mistaken for a colour
  // target in the key.
  if (targets.depth) attachments.back() = targets.depth->texture.get();

  std::unique_ptr<rhi::RenderFramebuffer>& framebuffer = framebuffers_[attachments];
  // Covers a new entry as well as one whose creation failed before, which is tried again.
  if (!rhi::IsValid(framebuffer.get())) {
    framebuffer = device_.createFramebuffer({.colorAttachments = attachments.data(),
                                             .colorAttachmentCount = targets.color_count,
                                             .depthAttachment = attachments.back()});
  }
  return rhi::IsValid(framebuffer.get()) ? framebuffer.get() : nullptr;
}

void RenderPasses::BeginCompute(Frame& frame, std::string_view reason) {
  frame.passes.SetReason(reason);
  EndPass(frame);
  frame.timer.PassStamp(frame.list, reason);
  // The compute work binds its own state, so later draws cannot rely on what was bound.
  frame.bound.Forget();
}

void RenderPasses::EndPass(Frame& frame) {
  frame.list.setFramebuffer(nullptr);
  open_ = false;
}

void RenderPasses::EndPass(Frame& frame, std::string_view reason) {
  // A pass that was closed earlier keeps the reason it was closed for.
  if (open_) frame.passes.SetReason(reason);
  EndPass(frame);
}

void RenderPasses::ForgetBound() {
  bound_ = {};
  open_ = false;
}

void RenderPasses::ForgetTargets(Frame& frame) {
  for (auto& [attachments, framebuffer] : framebuffers_) {
    // Retired with the frame instead of destroyed at once, since recorded commands may still use
    // them. The map is keyed by texture pointers, so its entries must not outlive the textures.
    frame.retired.Retire(std::move(framebuffer));
  }
  framebuffers_.clear();
  ForgetBound();
}

void RenderPasses::Transition(Frame& frame, Image& image, Layout layout) {
  // Nothing but a barrier orders two copies into the same image.
  if (image.layout == layout && layout != Layout::COPY_DEST) return;
  // With `fragment_barriers` set, an image that becomes an attachment gets a barrier for the pixel
  // stage alone; otherwise it covers all graphics and copy stages.
  const bool as_attachment = layout == Layout::COLOR_WRITE || layout == Layout::DEPTH_WRITE;
  Barrier(frame, image, layout,
          as_attachment && frame.settings.fragment_barriers ? Stages::PIXEL
                                                            : Stages::GRAPHICS | Stages::COPY);
}

void RenderPasses::Transition(Frame& frame, RenderTarget& target, Layout layout) {
  // Whoever reads the target must see its clears. A colour write needs no flush, as BeginPass()
  // applies them itself, and flushing there would call BeginPass() from within itself.
  if (layout != Layout::COLOR_WRITE) FlushClears(frame, target);
  // The cast selects the overload for images; without it this function would call itself.
  Transition(frame, static_cast<Image&>(target), layout);
}

// Records a barrier even if the layout stays the same, because two storage writes in one layout
// still need ordering.
void RenderPasses::TransitionForStorage(Frame& frame, Image& image, Layout layout) {
  Barrier(frame, image, layout, Stages::GRAPHICS | Stages::COMPUTE | Stages::COPY);
}

void RenderPasses::Barrier(Frame& frame, Image& image, Layout layout, uint32_t stages) {
  // An image in the storage array can be reached by shaders of either kind, whatever stages the
  // caller named.
  if (image.in_storage_array) stages |= Stages::GRAPHICS | Stages::COMPUTE;
  // Only a barrier that closes an open pass explains the next one.
  if (open_ && frame.passes.enabled()) {
    frame.passes.SetReason(fmt::format("barrier on {} -> {}",
                                       Contains(bound_, image) ? "attachment" : "other texture",
                                       NameOf(layout)));
  }
  frame.list.barrier(stages, image.texture.get(), layout);
  image.layout = layout;
  open_ = false;
}

void RenderPasses::BufferBarrier(Frame& frame, rhi::RenderBuffer& buffer, uint32_t stages) {
  frame.list.barrier(stages, &buffer);
  open_ = false;
}

void RenderPasses::ClearAttachment(Frame& frame, uint32_t attachment, rhi::RenderColor color,
                                   std::span<const rhi::RenderRect> rects) {
  // A pending clear can fall into one of the game's queries.
  const bool may_draw = SARN_GET(sarn_native_draw_clears) && !frame.dumping && !frame.counting;
  // When the drawn clear declines, the ordinary clear below does the work.
  if (may_draw && drawn_clears_.Clear(frame, bound_, attachment, color, rects)) return;
  frame.list.clearColor(attachment, color, rects.data(), static_cast<uint32_t>(rects.size()));
}

void RenderPasses::DeferClear(RenderTarget& target, const PendingClear& clear) {
  target.pending_clears.push_back(clear);
  // Draws that went on in the open pass would never see the clear.
  if (Contains(bound_, target)) open_ = false;
}

void RenderPasses::FlushClears(Frame& frame, RenderTarget& target) {
  if (target.pending_clears.empty()) return;
  open_ = false;
  // Beginning the pass is enough, since that applies the clears. Afterwards the target is bound
  // alone, and the former targets have to be bound again.
  BeginPass(frame, TargetSet::Only(target));
}

}  // namespace sarn::native
