#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string_view>

#include "native/backend/frame/frame.h"
#include "native/backend/targets/drawn_clears.h"
#include "native/backend/targets/render_target.h"

namespace sarn::native {

// Knows which render pass the command list is in, and is the one place where passes begin and
// layouts change. Passes are what costs on a tiled GPU, so it begins as few as it can.
// Render thread only.
class RenderPasses {
 public:
  explicit RenderPasses(const DeviceObjects& objects)
      : device_(objects.device), drawn_clears_(objects) {}

  // The targets of the last BindTargets(), also once its pass has ended; empty after a target grew.
  const TargetSet& bound() const { return bound_; }
  bool is_open() const { return open_; }

  // The game's draw commands since the pass began.
  uint32_t draws_in_pass() const { return draws_in_pass_; }
  void CountDraw() { ++draws_in_pass_; }
  // Passes begun on bound targets, ever: a change tells that the pass was begun again. Counted here
  // because the render interface counts the passes where they are recorded, which can be another
  // thread and later.
  uint32_t passes_begun() const { return passes_begun_; }

  // Makes the targets, which are not none, the open pass, and applies their pending clears. A new
  // pass resets what frame.bound knows of pipeline and viewports. False when there is no
  // framebuffer for them: draw nothing then.
  bool BindTargets(Frame& frame, const TargetSet& targets) {
    return (open_ && targets == bound_) || BeginPass(frame, targets);
  }

  // Suspends and resumes the coarse shading of the open pass. Does nothing in a pass without it.
  void ShadeCoarsely(Frame& frame, bool coarse) const;

  // Begins a pass on a framebuffer of the caller's. The next BindTargets() ends it.
  void BeginOwnPass(Frame& frame, const rhi::RenderFramebuffer& framebuffer,
                    std::string_view reason, std::string_view timer_label);
  // Null when it cannot be made. Good until ForgetTargets().
  const rhi::RenderFramebuffer* Framebuffer(const TargetSet& targets);
  // Ends the pass for a dispatch, and forgets what draws have bound.
  void BeginCompute(Frame& frame, std::string_view reason);
  // Ends the pass for work that cannot run inside one.
  void EndPass(Frame& frame);
  // The same, and the next pass tells why this one ended, if one was open.
  void EndPass(Frame& frame, std::string_view reason);
  // Something else has ended the pass: a new command list, or another framebuffer.
  void MarkClosed() { open_ = false; }
  // Other targets take the place of the bound ones.
  void ForgetBound();
  // The texture of some target is about to be replaced.
  void ForgetTargets(Frame& frame);

  // Records a barrier, which ends the pass, unless the image already has the layout.
  void Transition(Frame& frame, Image& image, rhi::RenderTextureLayout layout);
  // The same; before any use but as an attachment the target's pending clears are applied.
  void Transition(Frame& frame, RenderTarget& target, rhi::RenderTextureLayout layout);
  // For compute shaders and storage writes, which the barriers above cover only for an image in the
  // storage array: always recorded.
  void TransitionForStorage(Frame& frame, Image& image, rhi::RenderTextureLayout layout);
  void BufferBarrier(Frame& frame, rhi::RenderBuffer& buffer, uint32_t stages);

  // Of the open pass. No rectangles means the whole attachment.
  void ClearAttachment(Frame& frame, uint32_t attachment, rhi::RenderColor color,
                       std::span<const rhi::RenderRect> rects);
  // Keeps the clear for the start of the target's next pass.
  void DeferClear(RenderTarget& target, const PendingClear& clear);
  // Applies the target's pending clears, if any, in a pass of their own.
  void FlushClears(Frame& frame, RenderTarget& target);

 private:
  // The colour textures, then the depth texture.
  using Attachments = std::array<const rhi::RenderTexture*, xenos_regs::kColorTargets + 1>;

  bool BeginPass(Frame& frame, const TargetSet& targets);
  void ExplainPass(Frame& frame, const TargetSet& targets) const;
  void ApplyPendingClears(Frame& frame);
  void Barrier(Frame& frame, Image& image, rhi::RenderTextureLayout layout, uint32_t stages);

  rhi::RenderDevice& device_;
  DrawnClears drawn_clears_;
  std::map<Attachments, std::unique_ptr<rhi::RenderFramebuffer>> framebuffers_;
  TargetSet bound_;
  bool open_ = false;
  uint32_t draws_in_pass_ = 0;
  uint32_t passes_begun_ = 0;
  int32_t coarseness_ = 0;  // The pass's value of sarn_native_coarse_shading.
};

}  // namespace sarn::native
