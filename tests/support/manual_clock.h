#pragma once

#include <algorithm>
#include <atomic>

#include "base/clock.h"

namespace sarn::test {

// Moves only when the test advances it or the code under test sleeps.
class ManualClock final : public Clock {
 public:
  TimePoint Now() override { return now_; }
  void SleepUntil(TimePoint time) override { now_ = std::max(Now(), time); }
  void Advance(Duration duration) { now_ = Now() + duration; }

 private:
  std::atomic<TimePoint> now_{TimePoint(std::chrono::hours(1))};
};

}  // namespace sarn::test
