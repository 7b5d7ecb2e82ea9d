/*
 * Presents either the live image or a kept copy. Each frame that is shown live while holding is
 * enabled refreshes the copy, which a later frame with lost draws can then fall back on.
 */
#include "native/backend/held_frame.h"

#include <algorithm>

#include "base/log.h"
#include "native/backend/frame/cvars.h"

namespace sarn::native {

const Image& HeldFrame::HoldFront(Frame& frame, Image& live, bool lost_draws) {
  if (!SARN_GET(sarn_native_hold_lost_frames) || frame.dumping) {
    // The copy is not refreshed on this path, so it would be out of date when holding resumes.
    valid_ = false;
    return live;
  }
  if (!ShouldHold(lost_draws)) {
    run_ = 0;
    Keep(frame, live);
    return live;
  }
  ++run_;
  ++total_;
  if (total_ <= 10 || total_ % 100 == 0) {
    SARN_LOG_INFO("[native] frame lost draws: showing the previous frame instead ({} so far)",
                  total_);
  }
  return copy_;
}

bool HeldFrame::ShouldHold(bool lost_draws) {
  if (!lost_draws) gave_up_ = false;
  if (!lost_draws || !valid_) return false;
  // With a limit of 3, three frames are held and the fourth is shown live. That resets run_, so
  // gave_up_ is what stops a new run from starting before a frame without losses.
  if (run_ >= std::max(SARN_GET(sarn_native_hold_max_frames), 1)) gave_up_ = true;
  return !gave_up_;
}

void HeldFrame::Keep(Frame& frame, Image& live) {
  using enum rhi::RenderTextureLayout;
  using Location = rhi::RenderTextureCopyLocation;
  if (!copy_.sampled.IsBound() || copy_.format != live.format ||
      copy_.texture_width != live.texture_width || copy_.texture_height != live.texture_height) {
    copy_.Retire(frame.retired);
    copy_ = images_.Create(
        {.width = live.texture_width, .height = live.texture_height, .format = live.format});
  }
  valid_ = copy_.sampled.IsBound();
  if (!valid_) return;
  passes_.Transition(frame, live, COPY_SOURCE);
  passes_.Transition(frame, copy_, COPY_DEST);
  frame.list.copyTextureRegion(Location::Subresource(copy_.texture.get()),
                               Location::Subresource(live.texture.get()));
  passes_.Transition(frame, copy_, SHADER_READ);
  passes_.Transition(frame, live, SHADER_READ);
}

}  // namespace sarn::native
