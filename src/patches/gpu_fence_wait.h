#pragma once

#include <quor/ppc/context.h>

#include <atomic>
#include <mutex>
#include <optional>

#include "base/clock.h"

namespace sarn {

// Where a fence that the game is about to wait for lies between its GPU's other fences.
struct FenceDistance {
  uint32_t behind_newest;
  uint32_t ahead_of_completed;
  bool is_newest;
};

// From the arguments of the game's wait: the device in r3, the fence value in r4. Empty when either
// is 0 or the device cannot be read.
std::optional<FenceDistance> MeasureFenceDistance(const PPCContext& ctx, const uint8_t* base);

// Logs the averages of every 500 waits. Any guest thread may call.
class FenceWaitStatistics {
 public:
  void Add(const FenceDistance& distance, Clock::Duration waited);

 private:
  struct Sums {
    double waits = 0;
    double behind = 0;
    double ahead = 0;
    double newest = 0;
    double milliseconds = 0;
  };

  std::mutex mutex_;
  Sums sums_;
};

class WaitProfile;

// The game's wait for its GPU, coupled to the GPU plug-in's skip-rendering mode: the plug-in trails
// the game on purpose, but must hurry while a game thread waits for it. Any guest thread.
class GpuFenceWait {
 public:
  // `wake` is quor_skip_rendering_wake, or a test's.
  using Wake = void(PPCContext& ctx, uint8_t* base);

  GpuFenceWait(Wake* wake, WaitProfile& profile, Clock& clock)
      : wake_(wake), profile_(profile), clock_(clock) {}

  // Counts the thread as waiting, wakes the plug-in and runs the game's wait (`game_wait`, the
  // device in r3 and the fence value in r4) as a site of the wait profiler.
  void Wait(PPCContext& ctx, uint8_t* base, PPCFunc* game_wait);
  // The game threads inside Wait().
  uint32_t Waiters() const { return waiters_.load(std::memory_order_acquire); }

 private:
  Wake* const wake_;
  WaitProfile& profile_;
  Clock& clock_;
  std::atomic<uint32_t> waiters_ = 0;
  FenceWaitStatistics statistics_;
};

}  // namespace sarn
