/*
 * Ends each frame either with the game's own limiter alone or with that limiter's wait zeroed and
 * a schedule kept here.
 */
#include "patches/frame_limit.h"

#include <algorithm>

#include "base/cvar.h"
#include "support/bytes.h"

namespace sarn {
namespace {

constexpr int32_t kGameLimit = 30;
constexpr uint32_t kGameFrameWait = 0x8391D9D4;
constexpr uint32_t kAudioRunsFree = 0x83D0D4CD;

}  // namespace

SARN_CVAR(int32_t, sarn_fps_limit, kGameLimit,
          "Frame-rate limit: 30 = the game's own limiter, 0 = uncapped, other = that rate");
SARN_CVAR(bool, sarn_audio_unsync, true,
          "Above 30 fps: stop the audio update waiting for the next 16 ms audio frame (otherwise "
          "the game cannot exceed 62.5 fps)");
SARN_CVAR(bool, sarn_no_power_throttling, true,
          "Windows: opt out of power throttling (EcoQoS / efficiency cores, ignored timer "
          "resolution) while the window is hidden, minimized or in the background");

void FrameLimiter::EndFrame(PPCContext& ctx, uint8_t* base, PPCFunc* game_limiter) {
  FollowPowerThrottlingSetting();
  const int32_t limit = SARN_GET(sarn_fps_limit);
  // At this setting no guest memory is written and the game paces itself.
  if (limit == kGameLimit) return game_limiter(ctx, base);

  // Written anew each frame, before the game's limiter runs.
  StoreBig<uint32_t>(base + kGameFrameWait, 0);
  if (SARN_GET(sarn_audio_unsync)) base[kAudioRunsFree] = 1;
  game_limiter(ctx, base);
  // 0 and negative limits skip the pacing, which also keeps Pace from dividing by zero.
  if (limit > 0) Pace(limit);
}

void FrameLimiter::FollowPowerThrottlingSetting() {
  const bool opt_out = SARN_GET(sarn_no_power_throttling);
  // The stored value starts empty, so the first frame always applies the setting; later frames do
  // so only when it changes.
  if (throttling_opt_out_ == opt_out) return;
  throttling_opt_out_ = opt_out;
  opt_out_of_power_throttling_(opt_out);
}

// A frame that is a little late keeps the schedule; one that is a period late restarts it, so that
// the game never races to catch up.
void FrameLimiter::Pace(int32_t frames_per_second) {
  const Clock::TimePoint now = clock_.Now();
  const Clock::TimePoint deadline = deadline_.value_or(now);
  if (now < deadline) clock_.SleepUntil(deadline);
  const auto period = std::chrono::nanoseconds(std::chrono::seconds(1)) / frames_per_second;
  // Counting from the deadline, not from the wake-up, keeps oversleeping from adding up. At 60 fps
  // with a deadline at 100 ms, a frame at 105 aims for 116.7 next, while one at 130 restarts from
  // 130.
  deadline_ = std::max(now, deadline + period);
}

}  // namespace sarn
