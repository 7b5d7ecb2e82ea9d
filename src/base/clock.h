// Time, as a parameter: whatever paces itself or reports periodically takes a Clock.
#pragma once

#include <chrono>

namespace sarn {

class Clock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  using Duration = std::chrono::steady_clock::duration;

  // The system's steady clock. Usable during static initialisation and exit.
  static Clock& Steady();

  virtual TimePoint Now() = 0;
  virtual void SleepUntil(TimePoint time) = 0;

 protected:
  ~Clock() = default;
};

inline double Milliseconds(Clock::Duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

inline double Seconds(Clock::Duration duration) {
  return std::chrono::duration<double>(duration).count();
}

}  // namespace sarn
