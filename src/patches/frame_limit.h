#pragma once

#include <quor/ppc/context.h>

#include <optional>

#include "base/clock.h"

namespace sarn {

// Stands in for the game's fixed 30 fps limiter whenever sarn_fps_limit asks for another rate.
// The game's frame-loop thread only.
class FrameLimiter {
 public:
  // `opt_out_of_power_throttling` is platform::OptOutOfPowerThrottling, or a test's.
  FrameLimiter(Clock& clock, void (*opt_out_of_power_throttling)(bool))
      : clock_(clock), opt_out_of_power_throttling_(opt_out_of_power_throttling) {}

  void EndFrame(PPCContext& ctx, uint8_t* base, PPCFunc* game_limiter);

 private:
  void FollowPowerThrottlingSetting();
  void Pace(int32_t frames_per_second);

  Clock& clock_;
  void (*opt_out_of_power_throttling_)(bool);
  std::optional<Clock::TimePoint> deadline_;
  std::optional<bool> throttling_opt_out_;
};

}  // namespace sarn
