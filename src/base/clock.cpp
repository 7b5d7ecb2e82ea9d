/*
 * Implements the steady clock as one constant-initialised object, which Steady hands out by
 * reference, so no initialisation order matters.
 */
#include "base/clock.h"

#include <thread>

namespace sarn {
namespace {

class SteadyClock final : public Clock {
 public:
  TimePoint Now() override { return std::chrono::steady_clock::now(); }
  void SleepUntil(TimePoint time) override { std::this_thread::sleep_until(time); }
};

constinit SteadyClock g_steady_clock;

}  // namespace

Clock& Clock::Steady() { return g_steady_clock; }

}  // namespace sarn
