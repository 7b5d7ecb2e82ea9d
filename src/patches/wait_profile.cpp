/*
 * Times the game's waits around the calls that perform them and turns the sums into log lines.
 * Timed waits go into a table that belongs to the calling thread, semaphore waits and releases
 * into one map shared by all threads. At the end of a timed wait, Report() checks whether the
 * window has run out; the one thread that closes it empties the tables and the map and logs them.
 * No lock of the profiler is held while the game's function runs.
 */
#include "patches/wait_profile.h"

#include <algorithm>
#include <utility>

#include "base/guest_memory.h"
#include "base/log.h"

namespace sarn {
namespace {

constexpr std::chrono::seconds kReportInterval(5);
constexpr double kLeastThreadPercent = 2;
constexpr double kLeastSemaphorePercent = 5;
constexpr size_t kSitesShown = 5;

// `whole` must not be zero; Report() passes windows of at least five seconds. A wait is booked
// whole when it ends, so one of 12 seconds can show as 240% of a 5-second window.
double Percent(Clock::Duration part, Clock::Duration whole) {
  return 100.0 * static_cast<double>(part.count()) / static_cast<double>(whole.count());
}

bool OnGuestStack(uint32_t address) { return Bits<28, 4>(address) == 7; }

// The wait wrappers are called from other thin wrappers, so the interesting site is one frame out.
uint32_t Caller(const PPCContext& ctx, const uint8_t* base) {
  constexpr uint32_t kSavedLinkRegisterBelow = 8;
  // On entry r1 is still the calling wrapper's frame. Its first word leads to the frame before,
  // and the wrapper saved its return address 8 bytes below that: a word of 0x70001080 means a load
  // from 0x70001078.
  const uint32_t back_chain =
      OnGuestStack(ctx.r1.u32) ? TryLoadGuest(base, ctx.r1.u32).value_or(0) : 0;
  const uint32_t outer = OnGuestStack(back_chain)
                             ? TryLoadGuest(base, back_chain - kSavedLinkRegisterBelow).value_or(0)
                             : 0;
  // Falls back to the direct caller when the stack gives nothing.
  return outer != 0 ? outer : static_cast<uint32_t>(ctx.lr);
}

Clock::Duration TimeCall(Clock& clock, PPCContext& ctx, uint8_t* base, PPCFunc* implementation) {
  const Clock::TimePoint start = clock.Now();
  implementation(ctx, base);
  return clock.Now() - start;
}

template <typename Map>
Map TakeAll(std::mutex& mutex, Map& map) {
  const std::lock_guard lock(mutex);
  return std::exchange(map, {});
}

}  // namespace

SARN_CVAR(bool, sarn_wait_profile, false,
          "Log where the game's threads wait (kernel wait wrappers, per thread and caller)");

void WaitProfile::Timed(uint32_t address, PPCContext& ctx, uint8_t* base, PPCFunc* implementation) {
  if (!SARN_GET(sarn_wait_profile)) return implementation(ctx, base);
  // Taken before the call, which may change r1 and lr.
  const SiteKey key{address, Caller(ctx, base)};
  const Clock::Duration waited = TimeCall(clock_, ctx, base, implementation);
  {
    ThreadTable& table = Table();
    const std::lock_guard lock(table.mutex);
    Site& site = table.sites[key];
    site.total += waited;
    ++site.count;
  }
  // Runs after the table's lock is released, since ReportThread() locks the same non-recursive
  // mutex.
  Report();
}

void WaitProfile::SemaphoreWait(PPCContext& ctx, uint8_t* base, PPCFunc* implementation) {
  if (!SARN_GET(sarn_wait_profile)) return implementation(ctx, base);
  // Read now, because r3 carries the result after the call.
  const uint32_t handle = ctx.r3.u32;
  const Clock::Duration waited = TimeCall(clock_, ctx, base, implementation);
  const std::string& thread = Table().name;
  const std::lock_guard lock(handles_mutex_);
  handles_[handle].waits[thread] += waited;
}

void WaitProfile::SemaphoreRelease(PPCContext& ctx, uint8_t* base, PPCFunc* implementation) {
  if (SARN_GET(sarn_wait_profile)) {
    const auto who = fmt::format("{} from {:08X}", Table().name, static_cast<uint32_t>(ctx.lr));
    const std::lock_guard lock(handles_mutex_);
    ++handles_[ctx.r3.u32].releases[who];
  }
  implementation(ctx, base);
}

WaitProfile::ThreadTable& WaitProfile::Table() {
  // A plain pointer, since MinGW frees a thread's storage before it destroys that thread's
  // objects; `tables_` keeps the table.
  thread_local ThreadTable* const table = [this] {
    const std::lock_guard lock(tables_mutex_);
    return tables_.emplace_back(std::make_shared<ThreadTable>()).get();
  }();
  return *table;
}

// Whichever thread moves the window on reports the old one.
void WaitProfile::Report() {
  const Clock::TimePoint now = clock_.Now();
  Clock::TimePoint start = window_start_;
  // Several threads can find the window over, but the exchange succeeds for just one of them; the
  // others see a changed start and return.
  if (now - start < kReportInterval || !window_start_.compare_exchange_strong(start, now)) return;

  std::unique_lock tables_lock(tables_mutex_);
  // Copies the pointers so that new threads can register while the reports are logged.
  const auto tables = tables_;
  tables_lock.unlock();
  for (const auto& table : tables) ReportThread(*table, now - start);
  for (const auto& [handle, stats] : TakeAll(handles_mutex_, handles_)) {
    ReportSemaphore(handle, stats, now - start);
  }
}

void WaitProfile::ReportThread(ThreadTable& thread, Clock::Duration window) {
  const Sites taken = TakeAll(thread.mutex, thread.sites);
  Clock::Duration total{};
  for (const auto& [key, site] : taken) total += site.total;
  // For a 5-second window this is 100 ms. The sums are already taken, so a skipped thread starts
  // again from zero.
  if (Percent(total, window) < kLeastThreadPercent) return;

  std::vector<std::pair<SiteKey, Site>> sites(taken.begin(), taken.end());
  std::ranges::sort(sites, std::greater(), [](const auto& entry) { return entry.second.total; });
  sites.resize(std::min(sites.size(), kSitesShown));
  std::string details;
  for (const auto& [key, site] : sites) {
    details += fmt::format(" | {:08X} from {:08X}: {:.1f}% x{}", key.function, key.caller,
                           Percent(site.total, window), site.count);
  }
  SARN_LOG_INFO("[waits] {} ({}) waits {:.1f}% of the time{}", thread.name, thread.id,
                Percent(total, window), details);
}

void WaitProfile::ReportSemaphore(uint32_t handle, const HandleStats& stats,
                                  Clock::Duration window) {
  std::string waiters;
  for (const auto& [name, waited] : stats.waits) {
    const double percent = Percent(waited, window);
    if (percent > kLeastSemaphorePercent) waiters += fmt::format(" {} {:.1f}%", name, percent);
  }
  if (waiters.empty()) return;
  std::string releasers;
  for (const auto& [who, count] : stats.releases) releasers += fmt::format(" | {} x{}", who, count);
  SARN_LOG_INFO("[waits] semaphore {:08X} waited by{}; released by{}", handle, waiters, releasers);
}

}  // namespace sarn
