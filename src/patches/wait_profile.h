// Shows where the game's threads wait. While sarn_wait_profile is off, every entry point only calls
// the game's implementation. Any guest thread may call.
#pragma once

#include <quor/ppc/context.h>

#include <atomic>
#include <compare>
#include <map>
#include <mutex>
#include <string>

#include "base/clock.h"
#include "base/cvar.h"

namespace sarn {

SARN_DECLARE_CVAR(bool, sarn_wait_profile);

// Times waits per thread and call site, and per semaphore, and logs them every five seconds.
class WaitProfile {
 public:
  explicit WaitProfile(Clock& clock) : clock_(clock), window_start_(clock.Now()) {}

  // Only these calls bring a report about.
  void Timed(uint32_t address, PPCContext& ctx, uint8_t* base, PPCFunc* implementation);

  // The semaphore's handle is in r3.
  void SemaphoreWait(PPCContext& ctx, uint8_t* base, PPCFunc* implementation);
  void SemaphoreRelease(PPCContext& ctx, uint8_t* base, PPCFunc* implementation);

 private:
  struct SiteKey {
    uint32_t function;
    uint32_t caller;
    auto operator<=>(const SiteKey&) const = default;
  };
  struct Site {
    Clock::Duration total{};
    uint64_t count = 0;
  };
  struct ThreadTable {
    std::string name;
    std::map<SiteKey, Site> sites;
  };
  struct HandleStats {
    std::map<std::string, Clock::Duration> waits;  // By thread name.
    std::map<std::string, uint64_t> releases;      // By thread name and caller.
  };
  struct Window {
    std::map<int64_t, ThreadTable> threads;
    std::map<uint32_t, HandleStats> semaphores;
  };

  ThreadTable& CallingThread();
  void ReportIfDue();
  static void ReportThread(int64_t id, const ThreadTable& thread, Clock::Duration window);
  static void ReportSemaphore(uint32_t handle, const HandleStats& stats, Clock::Duration window);

  Clock& clock_;
  std::mutex mutex_;  // Held for a table update; never across a wait or a log line.
  Window window_;
  std::atomic<Clock::TimePoint> window_start_;
};

// The process's WaitProfile::Timed, for an override of the wait at `address`.
void WaitProfileTimed(uint32_t address, PPCContext& ctx, uint8_t* base, PPCFunc* implementation);

}  // namespace sarn
