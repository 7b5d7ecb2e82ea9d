// Shows where the game's threads wait. While sarn_wait_profile is off, every entry point only calls
// the game's implementation. Any guest thread may call.
#pragma once

#include <quor/ppc/context.h>

#include <atomic>
#include <compare>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/cvar.h"
#include "platform/threads.h"

namespace sarn {

SARN_DECLARE_CVAR(bool, sarn_wait_profile);

// Times waits per thread and call site, and per semaphore, and logs them every five seconds.
// A thread serves one WaitProfile in its life.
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
  using Sites = std::map<SiteKey, Site>;
  // A table of its own for each thread, so that measuring waits adds none.
  struct ThreadTable {
    const int64_t id = platform::CurrentThreadId();
    const std::string name = platform::CurrentThreadName();
    std::mutex mutex;
    Sites sites;
  };
  struct HandleStats {
    std::map<std::string, Clock::Duration> waits;  // By thread name.
    std::map<std::string, uint64_t> releases;      // By thread name and caller.
  };

  ThreadTable& Table();
  void Report();
  static void ReportThread(ThreadTable& thread, Clock::Duration window);
  static void ReportSemaphore(uint32_t handle, const HandleStats& stats, Clock::Duration window);

  Clock& clock_;
  std::mutex tables_mutex_;
  std::vector<std::shared_ptr<ThreadTable>> tables_;  // Those of ended threads too.
  std::mutex handles_mutex_;
  std::map<uint32_t, HandleStats> handles_;
  std::atomic<Clock::TimePoint> window_start_;
};

// The process's WaitProfile::Timed, for an override of the wait at `address`.
void WaitProfileTimed(uint32_t address, PPCContext& ctx, uint8_t* base, PPCFunc* implementation);

}  // namespace sarn
