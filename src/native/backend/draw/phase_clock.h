#pragma once

#include <chrono>
#include <cstdint>

namespace sarn::native {

// Times the phases of recording a draw. Reading the clock costs as much as a phase, so only one
// frame in eight is timed, and counts eightfold.
class PhaseClock {
 public:
  void StartFrame(uint64_t guest_frame) { timed_ = guest_frame % kInterval == 0; }

  void StartDraw() {
    if (timed_) last_ = Clock::now();
  }

  // Adds the time since the last mark.
  void Mark(double& total_ms) {
    if (!timed_) return;
    const Clock::time_point now = Clock::now();
    total_ms += kInterval * std::chrono::duration<double, std::milli>(now - last_).count();
    last_ = now;
  }

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr uint32_t kInterval = 8;

  bool timed_ = false;
  Clock::time_point last_;
};

}  // namespace sarn::native
