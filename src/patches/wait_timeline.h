#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "base/clock.h"

namespace sarn {

// While sarn_wait_profile is on, logs one stretch of 400 events with their times and threads, taken
// once the game has had 40 seconds to settle. Any guest thread may call.
class WaitTimeline {
 public:
  explicit WaitTimeline(Clock& clock) : clock_(clock) {}

  void Event(const char* label);

 private:
  Clock& clock_;
  std::mutex mutex_;
  std::optional<Clock::TimePoint> first_seen_;
  Clock::TimePoint start_;
  int recorded_ = 0;
  std::string text_;
};

}  // namespace sarn
