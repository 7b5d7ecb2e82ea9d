#pragma once

#include <quor/ppc/context.h>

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

}  // namespace sarn
