/*
 * Wraps the game's wait for a GPU fence: it counts the waiters, calls `wake_` first and passes the
 * wait through the profile. With sarn_wait_profile on, it also measures how far the target fence
 * is from the newest and the completed one, and logs averages per batch of waits.
 */
#include "patches/gpu_fence_wait.h"

#include <algorithm>

#include "base/guest_memory.h"
#include "base/log.h"
#include "patches/wait_profile.h"

namespace sarn {
namespace {

// The device holds a pointer to the completed fence here, but the newest fence itself at the next
// offset.
constexpr uint64_t kCompletedFencePointer = 0x2B10;
constexpr uint64_t kNewestFence = 0x2B1C;
// Differences of fence values are divided by this to count fences.
constexpr uint32_t kFenceStep = 2;
constexpr int kWaitsPerReport = 500;
constexpr uint32_t kGameWait = 0x8380CEF8;

}  // namespace

std::optional<FenceDistance> MeasureFenceDistance(const PPCContext& ctx, const uint8_t* base) {
  const uint32_t device = ctx.r3.u32;
  const uint32_t target = ctx.r4.u32;
  if (device == 0 || target == 0) return std::nullopt;
  const std::optional<uint32_t> newest = TryLoadGuest(base, device + kNewestFence);
  const std::optional<uint32_t> pointer = TryLoadGuest(base, device + kCompletedFencePointer);
  if (!newest || !pointer) return std::nullopt;
  const std::optional<uint32_t> completed = TryLoadGuest(base, *pointer);
  if (!completed) return std::nullopt;

  // The signed difference survives a wrap of the counter: target 2 with completed 0xFFFFFFFE gives
  // 4, or 2 fences. A target that has already completed gives a negative number, which becomes 0.
  const uint32_t ahead = std::max(static_cast<int32_t>(target - *completed), 0);
  return FenceDistance{.behind_newest = (*newest - target) / kFenceStep,
                       .ahead_of_completed = ahead / kFenceStep,
                       .is_newest = *newest == target};
}

void FenceWaitStatistics::Add(const FenceDistance& distance, Clock::Duration waited) {
  const std::lock_guard lock(mutex_);
  sums_.behind += distance.behind_newest;
  sums_.ahead += distance.ahead_of_completed;
  // Adds 1 or 0, so the sum times 100 over the waits is a percentage.
  sums_.newest += distance.is_newest;
  sums_.milliseconds += Milliseconds(waited);
  if (++sums_.waits < kWaitsPerReport) return;

  SARN_LOG_INFO(
      "[waits] GPU fence waits: avg {:.2f} ms, target {:.1f} fences behind the newest issued "
      "({:.0f}% the newest), {:.1f} ahead of the completed one",
      sums_.milliseconds / sums_.waits, sums_.behind / sums_.waits,
      sums_.newest * 100 / sums_.waits, sums_.ahead / sums_.waits);
  // Starting again from zero makes each report cover its own 500 waits only.
  sums_ = {};
}

void GpuFenceWait::Wait(PPCContext& ctx, uint8_t* base, PPCFunc* game_wait) {
  // Raised before `wake_` runs and lowered after the game's wait returns, so the count covers
  // both.
  waiters_.fetch_add(1, std::memory_order_acq_rel);
  wake_(ctx, base);
  const Clock::TimePoint start = clock_.Now();
  // Must come before the wait, during which the completed fence moves on and r3 and r4 may be
  // overwritten.
  const std::optional<FenceDistance> distance =
      SARN_GET(sarn_wait_profile) ? MeasureFenceDistance(ctx, base) : std::nullopt;
  profile_.Timed(kGameWait, ctx, base, game_wait);
  waiters_.fetch_sub(1, std::memory_order_acq_rel);
  if (distance) statistics_.Add(*distance, clock_.Now() - start);
}

}  // namespace sarn
