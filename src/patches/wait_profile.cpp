#include "patches/wait_profile.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/guest_memory.h"
#include "base/log.h"
#include "platform/threads.h"

namespace sarn {
namespace {

constexpr std::chrono::seconds kReportInterval(5);
constexpr double kLeastThreadPercent = 2;
constexpr double kLeastSemaphorePercent = 5;
constexpr size_t kSitesShown = 5;

double Percent(Clock::Duration part, Clock::Duration whole) {
  return 100.0 * static_cast<double>(part.count()) / static_cast<double>(whole.count());
}

bool OnGuestStack(uint32_t address) { return Bits<28, 4>(address) == 7; }

// The wait wrappers are called from other thin wrappers, so the interesting site is one frame out.
uint32_t Caller(const PPCContext& ctx, const uint8_t* base) {
  constexpr uint32_t kSavedLinkRegisterBelow = 8;
  const uint32_t back_chain =
      OnGuestStack(ctx.r1.u32) ? TryLoadGuest(base, ctx.r1.u32).value_or(0) : 0;
  const uint32_t outer = OnGuestStack(back_chain)
                             ? TryLoadGuest(base, back_chain - kSavedLinkRegisterBelow).value_or(0)
                             : 0;
  return outer != 0 ? outer : static_cast<uint32_t>(ctx.lr);
}

Clock::Duration TimeCall(Clock& clock, PPCContext& ctx, uint8_t* base, PPCFunc* implementation) {
  const Clock::TimePoint start = clock.Now();
  implementation(ctx, base);
  return clock.Now() - start;
}

}  // namespace

SARN_CVAR(bool, sarn_wait_profile, false,
          "Log where the game's threads wait (kernel wait wrappers, per thread and caller)");

void WaitProfile::Timed(uint32_t address, PPCContext& ctx, uint8_t* base, PPCFunc* implementation) {
  if (!SARN_GET(sarn_wait_profile)) return implementation(ctx, base);
  const SiteKey key{address, Caller(ctx, base)};
  const Clock::Duration waited = TimeCall(clock_, ctx, base, implementation);
  {
    const std::lock_guard lock(mutex_);
    Site& site = CallingThread().sites[key];
    site.total += waited;
    ++site.count;
  }
  ReportIfDue();
}

void WaitProfile::SemaphoreWait(PPCContext& ctx, uint8_t* base, PPCFunc* implementation) {
  if (!SARN_GET(sarn_wait_profile)) return implementation(ctx, base);
  const uint32_t handle = ctx.r3.u32;
  const Clock::Duration waited = TimeCall(clock_, ctx, base, implementation);
  const std::lock_guard lock(mutex_);
  window_.semaphores[handle].waits[CallingThread().name] += waited;
}

void WaitProfile::SemaphoreRelease(PPCContext& ctx, uint8_t* base, PPCFunc* implementation) {
  if (SARN_GET(sarn_wait_profile)) {
    const std::lock_guard lock(mutex_);
    const auto caller = static_cast<uint32_t>(ctx.lr);
    ++window_.semaphores[ctx.r3.u32]
          .releases[fmt::format("{} from {:08X}", CallingThread().name, caller)];
  }
  implementation(ctx, base);
}

WaitProfile::ThreadTable& WaitProfile::CallingThread() {
  thread_local const int64_t id = platform::CurrentThreadId();
  const auto [entry, is_new] = window_.threads.try_emplace(id);
  if (is_new) entry->second.name = platform::CurrentThreadName();
  return entry->second;
}

void WaitProfile::ReportIfDue() {
  const Clock::TimePoint now = clock_.Now();
  Clock::TimePoint start = window_start_;
  if (now - start < kReportInterval || !window_start_.compare_exchange_strong(start, now)) return;

  std::unique_lock lock(mutex_);
  const Window window = std::exchange(window_, {});
  lock.unlock();
  for (const auto& [id, thread] : window.threads) ReportThread(id, thread, now - start);
  for (const auto& [handle, stats] : window.semaphores) ReportSemaphore(handle, stats, now - start);
}

void WaitProfile::ReportThread(int64_t id, const ThreadTable& thread, Clock::Duration window) {
  Clock::Duration total{};
  for (const auto& [key, site] : thread.sites) total += site.total;
  if (Percent(total, window) < kLeastThreadPercent) return;

  std::vector<std::pair<SiteKey, Site>> sites(thread.sites.begin(), thread.sites.end());
  std::ranges::sort(sites, std::greater(), [](const auto& entry) { return entry.second.total; });
  sites.resize(std::min(sites.size(), kSitesShown));
  std::string details;
  for (const auto& [key, site] : sites) {
    details += fmt::format(" | {:08X} from {:08X}: {:.1f}% x{}", key.function, key.caller,
                           Percent(site.total, window), site.count);
  }
  SARN_LOG_INFO("[waits] {} ({}) waits {:.1f}% of the time{}", thread.name, id,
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
