/*
 * Turns the counters fed by the hooks into one log line per window of at least a second. Swap
 * collects frame times in the window, and Report empties the counters as it prints them. Only the
 * counters are atomic; the window belongs to the swapping thread.
 */
#include "native/probes/stats.h"

#include <algorithm>

#include "base/log.h"

namespace sarn::native {
namespace {

constexpr const char* kNames[] = {"drawidx", "draw", "beginverts", "drawother", "vs",
                                  "ps",      "alu",  "rs",         "ib",        "vb"};
// Checks the number of names only; their order must follow StatCounter by hand.
static_assert(std::size(kNames) == static_cast<size_t>(StatCounter::kCount));

}  // namespace

SARN_CVAR(bool, sarn_native_stats, false, "Log per-second frame time and D3D call counts");

constinit CallStatistics g_call_statistics;

void CallStatistics::Swap(Clock::TimePoint begin, Clock::TimePoint end, uint32_t device) {
  if (!window_) window_ = Window{.start = begin};
  Window& window = *window_;
  if (window.previous_swap_end) {
    window.worst_interval = std::max(window.worst_interval, end - *window.previous_swap_end);
  }
  window.previous_swap_end = end;
  window.in_swap += end - begin;
  ++window.frames;

  const double seconds = Seconds(end - window.start);
  if (seconds < 1) return;
  Report(window, seconds, device);
  // Starting from this swap's end keeps the next frame's interval measurable across the window
  // boundary.
  window = {.start = end, .previous_swap_end = end};
}

void CallStatistics::Report(const Window& window, double seconds, uint32_t device) {
  std::string averages;
  for (size_t i = 0; i < counts_.size(); ++i) {
    // The exchange loses no call counted meanwhile. The division is whole: 59 calls in 60 frames
    // print 0.
    averages += fmt::format(" {}={}", kNames[i], counts_[i].exchange(0) / window.frames);
  }
  SARN_LOG_INFO("[native] fps={:.1f} avg={:.2f}ms max={:.2f}ms swap={:.2f}ms/frame dev=0x{:08X}{}",
                window.frames / seconds, seconds * 1000 / window.frames,
                Milliseconds(window.worst_interval), Milliseconds(window.in_swap) / window.frames,
                device, averages);
}

}  // namespace sarn::native
