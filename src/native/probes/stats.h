// While sarn_native_stats is on, one log line a second gives the game's frame times and how often
// it calls each kind of Direct3D function.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

#include "base/clock.h"
#include "base/cvar.h"

namespace sarn::native {

SARN_DECLARE_CVAR(bool, sarn_native_stats);

enum class StatCounter {
  kDrawIndexed,
  kDraw,
  kBeginVertices,
  kDrawOther,
  kVertexShader,
  kPixelShader,
  kAluConstants,
  kRenderState,
  kIndexBuffer,
  kVertexBuffer,
  kCount,
};

class CallStatistics {
 public:
  // Any thread.
  void Count(StatCounter kind) {
    counts_[static_cast<size_t>(kind)].fetch_add(1, std::memory_order_relaxed);
  }

  // The swapping thread only, with the times just before and after the game's own swap.
  void Swap(Clock::TimePoint begin, Clock::TimePoint end, uint32_t device);

 private:
  struct Window {
    Clock::TimePoint start;
    std::optional<Clock::TimePoint> previous_swap_end;
    uint32_t frames = 0;
    Clock::Duration worst_interval{};
    Clock::Duration in_swap{};
  };

  void Report(const Window& window, double seconds, uint32_t device);

  std::array<std::atomic<uint64_t>, static_cast<size_t>(StatCounter::kCount)> counts_{};
  std::optional<Window> window_;
};

// The process's one CallStatistics, as the Direct3D hooks feed it.
extern constinit CallStatistics g_call_statistics;

inline bool StatsEnabled() { return SARN_GET(sarn_native_stats); }

inline void StatCount(StatCounter kind) {
  if (StatsEnabled()) g_call_statistics.Count(kind);
}

// Only while StatsEnabled().
inline void StatsSwap(Clock::TimePoint begin, Clock::TimePoint end, uint32_t device) {
  g_call_statistics.Swap(begin, end, device);
}

}  // namespace sarn::native
