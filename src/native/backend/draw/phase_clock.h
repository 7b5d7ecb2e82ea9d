#pragma once

#include <chrono>
#include <cstdint>

namespace sarn::native {

// Times the phases of recording a draw. Reading the clock costs as much as a phase, so only one
// frame in eight is timed, and in it one draw in four; a sample counts for the draws it stands for.
class PhaseClock {
 public:
  void StartFrame(uint64_t guest_frame) {
    timed_ = guest_frame % kFrameInterval == 0;
    draws_ = 0;
    sampling_ = false;
  }

  void StartDraw() {
    sampling_ = timed_ && draws_++ % kDrawInterval == 0;
    if (sampling_) last_ = Clock::now();
  }

  // Adds the time since the last mark.
  void Mark(double& total_ms) {
    if (!sampling_) return;
    const Clock::time_point now = Clock::now();
    total_ms += kFrameInterval * kDrawInterval *
                std::chrono::duration<double, std::milli>(now - last_).count();
    last_ = now;
  }

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr uint32_t kFrameInterval = 8;
  static constexpr uint32_t kDrawInterval = 4;

  bool timed_ = false;
  bool sampling_ = false;
  uint32_t draws_ = 0;
  Clock::time_point last_;
};

}  // namespace sarn::native
