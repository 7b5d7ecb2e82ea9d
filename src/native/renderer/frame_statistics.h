// What the render thread measures about its frames.
#pragma once

#include <optional>

#include "base/clock.h"
#include "native/backend/frame/statistics.h"
#include "native/renderer/tally.h"

namespace sarn::native {

// When the GPU began and ended a frame's work, in nanoseconds.
struct GpuSpan {
  uint64_t start;
  uint64_t end;
};

// Where the render thread spent one presented frame, in milliseconds.
struct FrameTimes {
  double slot_wait = 0;
  double record = 0;
  double record_thread_wait = 0;
  double acquire = 0;
  double present_wait = 0;  // The part of `acquire` spent waiting for the previous present.
  double submit = 0;        // Everything after recording.
};

// The periodic statistics lines and the hitch log.
class FrameStatistics {
 public:
  // What other components counted over the period.
  struct Totals {
    uint64_t packets;
    uint64_t guest_frame;
    uint64_t dropped;
    double submitter_busy_ms;
    std::optional<double> record_thread_busy_ms;
  };

  // For a queue without timestamps: the report says that the GPU is not timed.
  void LeaveOutGpuTimes() { gpu_timed_ = false; }
  void AddIdle(double ms) { period_.idle_ms += ms; }
  // A hitch is logged only with the backend's counters to explain it.
  void AddFrame(uint64_t guest_frame, Clock::TimePoint end, const FrameTimes& times,
                const std::optional<FrameStats>& backend);
  // The frame's GPU milliseconds, unless the timestamps make no sense.
  std::optional<double> AddGpuSpan(GpuSpan span);
  // Logs the period, with the render interface's counters, and starts the next.
  void Report(const Totals& totals);

 private:
  struct Period {
    Tally record_ms;
    Tally slot_wait_ms;
    Tally record_thread_wait_ms;
    Tally acquire_ms;
    Tally present_wait_ms;
    Tally submit_ms;
    Tally gpu_ms;
    double gpu_idle_ms = 0;
    double idle_ms = 0;
  };

  Period period_;
  std::optional<Clock::TimePoint> last_frame_end_;
  uint64_t last_gpu_end_ = 0;
  bool gpu_timed_ = true;
};

// Frames per second, renewed once a second.
class FrameRateMeter {
 public:
  explicit FrameRateMeter(Clock::TimePoint now) : since_(now) {}

  uint32_t CountFrame(Clock::TimePoint now);

 private:
  Clock::TimePoint since_;
  uint32_t frames_ = 0;
  uint32_t rate_ = 0;
};

}  // namespace sarn::native
