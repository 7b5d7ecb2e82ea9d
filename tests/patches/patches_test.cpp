/*
 * Runs the patches on a small guest machine, with registers in ctx and memory behind base, under a
 * clock that the tests move by hand, so long waits can be checked to the millisecond. Work serves
 * as the guest function that a patch wraps: the patch calls it, and it moves the clock and counts.
 * Settings come from scoped cvars, and results are read from guest memory, registers, the clock or
 * the log. Nothing here resets g_clock, so tests that check times measure from a start of their
 * own.
 */
#include <fmt/core.h>
#include <gmock/gmock.h>

#include "base/worker.h"
#include "patches/cutscene_audio_fix.h"
#include "patches/frame_limit.h"
#include "patches/gpu_fence_wait.h"
#include "patches/wait_profile.h"
#include "patches/wait_timeline.h"
#include "tests/support/guest_machine.h"
#include "tests/support/log_lines.h"
#include "tests/support/manual_clock.h"
#include "tests/support/scoped_cvar.h"

namespace sarn {
namespace {

using namespace std::chrono_literals;
using test::ScopedCvar;
using testing::ElementsAre;
using testing::IsEmpty;

test::ManualClock g_clock;

// A guest function that takes r4 milliseconds and counts its calls in r31.
void Work(PPCContext& ctx, uint8_t*) {
  g_clock.Advance(std::chrono::milliseconds(ctx.r4.u32));
  ++ctx.r31.u32;
}

class Patches : public testing::Test, protected test::GuestMachine {
 protected:
  test::LogLines log_;
};

// A limit of 30 leaves the word at 2 and the byte at 0 although unsync is on. A limit of 0 clears
// the word and sets the byte; -5 clears the word, while the byte, with unsync off, stays 0.
TEST_F(Patches, LimiterSwitchesTheGamesOwnWaitsOff) {
  const struct {
    const char *limit, *unsync;
    uint32_t frame_wait;
    uint8_t audio_free;
  } kCases[] = {{"30", "true", 2, 0}, {"0", "true", 0, 1}, {"-5", "false", 0, 0}};
  for (const auto& [limit, unsync, frame_wait, audio_free] : kCases) {
    const ScopedCvar a("sarn_fps_limit", limit), b("sarn_audio_unsync", unsync);
    Store(0x8391D9D4, 2);
    base[0x83D0D4CD] = 0;
    ctx.r31.u32 = 0;
    const auto start = g_clock.Now();
    FrameLimiter limiter(g_clock, [](bool) {});
    for (int frame = 0; frame < 3; ++frame) limiter.EndFrame(ctx, base, Work);
    EXPECT_EQ(Load(0x8391D9D4), frame_wait) << limit;
    EXPECT_EQ(base[0x83D0D4CD], audio_free) << limit;
    EXPECT_EQ(ctx.r31.u32, 3u);
    EXPECT_EQ(g_clock.Now(), start);
  }
}

// The period is 20 ms. The 30 ms frame ends at 50, 10 ms late, and the next is still due at 60.
// The 100 ms frame ends at 160, 80 ms late, so the schedule starts afresh: the next frame ends at
// 165 without a wait and the one after at 180.
TEST_F(Patches, LimiterKeepsItsScheduleUnlessAFrameIsAPeriodLate) {
  const ScopedCvar limit("sarn_fps_limit", "50");
  FrameLimiter limiter(g_clock, [](bool) {});
  const auto start = g_clock.Now();
  std::vector<double> ends;
  for (const uint32_t work : {0, 5, 30, 5, 100, 5, 5}) {
    ctx.r4.u32 = work;
    limiter.EndFrame(ctx, base, Work);
    ends.push_back(Milliseconds(g_clock.Now() - start));
  }
  EXPECT_THAT(ends, ElementsAre(0, 20, 50, 60, 160, 165, 180));
}

TEST_F(Patches, LimiterSetsPowerThrottlingOncePerChangeWhateverTheLimit) {
  static std::vector<bool> g_calls;
  FrameLimiter limiter(g_clock, [](bool opt_out) { g_calls.push_back(opt_out); });
  std::vector<std::vector<bool>> calls_per_frame;
  for (const char* limit : {"30", "60"}) {
    const ScopedCvar a("sarn_fps_limit", limit);
    for (const char* opt_out : {"true", "true", "false", "false", "true"}) {
      const ScopedCvar b("sarn_no_power_throttling", opt_out);
      limiter.EndFrame(ctx, base, Work);
      // Emptying the list after each frame makes a repeated setting show as an empty entry, also
      // across the change from 30 to 60.
      calls_per_frame.push_back(std::exchange(g_calls, {}));
    }
  }
  using Calls = std::vector<bool>;
  EXPECT_THAT(calls_per_frame,
              ElementsAre(Calls{true}, Calls{}, Calls{false}, Calls{}, Calls{true},  // At 30.
                          Calls{}, Calls{}, Calls{false}, Calls{}, Calls{true}));
}

TEST_F(Patches, CutsceneIsReleasedOnlyWhenNoStreamPlays) {
  const struct {
    const char* what;
    uint32_t state, id, pointer, played, length;
    bool released;
  } kCases[] = {
      {"no streams", 5, ~0u, 0xC1000000, 0, 0, true},
      {"other state", 4, ~0u, 0xC1000000, 0, 0, false},
      {"not started", 5, 3, 0xC1000000, 7, 0, false},
      {"playing", 5, 3, 0xC1000000, 6, 7, false},
      {"finished", 5, 3, 0xC1000000, 7, 7, true},
      {"stream outside its heap", 5, 3, 0xA1000000, 6, 7, true},
      {"id that indexes unmapped memory", 5, 0x28000000, 0xC1000000, 6, 7, true},
  };
  for (const auto& [what, state, id, pointer, played, length, released] : kCases) {
    Store(0x83A334AC, ~0u);
    Store(0x83A334B0, id);
    Store(0x83A334C4, state);
    base[0x83A334C8] = 1;
    // The table entry for id 3. For id 0x28000000 the byte offset is 0xA0000000, and a 32-bit sum
    // with the table's address wraps to 0x23A348F8.
    Store(0x83A348F8 + 4 * 3, pointer);
    Store(pointer + 0x7C, played);
    Store(pointer + 0x88, length);
    ctx = {};
    ctx.r3.u64 = 0x1122334455667788;
    // The registers this call changes must not reach ctx: r3 keeps all 64 bits, and r5 and v127
    // stay zero. Only thread_state[0] carries out that the call was made with the right arguments.
    UnstickCutsceneAudio(ctx, base, [](PPCContext& nested, uint8_t*) {
      nested.thread_state[0] =
          nested.r3.u64 == 0x83A320F8 && nested.r4.u64 == 1 && nested.r5.u64 == 10;
      nested.v[127].u32[3] = 1;
    });
    EXPECT_EQ(ctx.thread_state[0], released) << what;
    EXPECT_EQ(ctx.r3.u64, 0x1122334455667788u);
    EXPECT_EQ(ctx.r5.u64 + ctx.v[127].u32[3], 0u);
  }
  EXPECT_EQ(log_.Containing("[cuts]").at(0),
            "[cuts] stream(s) -1 -1 finished but never released: forcing audio release");
}

TEST_F(Patches, WaitProfileReportsTheLongestSitesAndBusySemaphores) {
  const ScopedCvar on("sarn_wait_profile", "true");
  WaitProfile profile(g_clock);
  const auto wait = [&](uint32_t caller, uint32_t milliseconds) {
    ctx.lr = caller;
    ctx.r4.u32 = milliseconds;
    profile.Timed(0x837972B8, ctx, base, Work);
  };
  const auto wait_for_semaphore = [&](uint32_t handle, uint32_t milliseconds) {
    ctx.r3.u32 = handle;
    ctx.r4.u32 = milliseconds;
    profile.SemaphoreWait(ctx, base, Work);
    ctx.r4.u32 = 0;
    profile.SemaphoreRelease(ctx, base, Work);
  };
  int64_t id = 0;
  // All waits add up to 5000 ms: 95 here, 1050 over the six sites, 1250 on the semaphores and 2605
  // at the end.
  Worker("idle", [&](auto) { wait(0xF, 95); }).Stop();
  Worker("busy", [&](auto) {
    id = platform::CurrentThreadId();
    ctx.r1.u32 = 0x7FFFFFF0;  // On the stack heap, but unmapped.
    for (uint32_t site = 1; site <= 6; ++site) wait(site, 50 * site);
    wait_for_semaphore(0xA, 250);
    wait_for_semaphore(0xB, 1000);
    EXPECT_THAT(log_.Containing("[waits]"), IsEmpty());
    wait(2, 2605);
  }).Stop();
  // Busy waits 1050 + 2605 of 5000 ms, or 73.1%, semaphores left out. Site 2 has 100 + 2605 ms in
  // two waits; site 1, with 1%, falls off the list of five. Semaphore B has 1000 ms, 20%, and its
  // releaser shows 6 because lr still held the loop's last value.
  EXPECT_THAT(
      log_.Containing("[waits]"),
      ElementsAre(fmt::format("[waits] busy ({}) waits 73.1% of the time", id) +
                      " | 837972B8 from 00000002: 54.1% x2 | 837972B8 from 00000006: 6.0% x1"
                      " | 837972B8 from 00000005: 5.0% x1 | 837972B8 from 00000004: 4.0% x1"
                      " | 837972B8 from 00000003: 3.0% x1",
                  "[waits] semaphore 0000000B waited by busy 20.0%; released by"
                  " | busy from 00000006 x1"));
}

TEST_F(Patches, AWaitCountsForTheCallerOneFrameOut) {
  const ScopedCvar on("sarn_wait_profile", "true");
  WaitProfile profile(g_clock);
  // The run time has no heap where the console's stacks lie, so guest memory is shifted there.
  constexpr uint32_t kStack = 0x70000000, kOuterFrame = kStack + 0x100;
  // Guest address 0x70000000 now falls on the start of the allocated block.
  base = base + memory->AllocateVirtual(0x1000) - kStack;
  ctx.r1.u32 = kStack;
  ctx.lr = 0xA;
  Store(kStack, kOuterFrame);
  Worker("game", [&](auto) {
    // The word at the stack pointer leads to the outer frame, and the link saved 8 bytes below
    // that frame names the caller. A saved link of 0 names none, so that wait falls back to lr,
    // 0xA.
    for (const uint32_t saved_link : {0xB, 0}) {
      Store(kOuterFrame - 8, saved_link);
      ctx.r4.u32 = saved_link ? 4000 : 1000;
      profile.Timed(0x837972B8, ctx, base, Work);
    }
  }).Stop();
  EXPECT_THAT(log_.Containing("[waits]"),
              ElementsAre(testing::EndsWith(
                  "| 837972B8 from 0000000B: 80.0% x1 | 837972B8 from 0000000A: 20.0% x1")));
}

TEST_F(Patches, TimelineIsLoggedOnceAfterTheGameHasSettled) {
  const ScopedCvar on("sarn_wait_profile", "true");
  WaitTimeline timeline(g_clock);
  Worker("main", [&](auto) {
    // The run lasts 200 s, of which the first 40 s are marked early. The single log must start at
    // a submit event and end 39900 ms later, a span of 400 events.
    for (int i = 0; i < 2000; ++i) {
      timeline.Event(i < 400 ? "early" : "submit");
      g_clock.Advance(100ms);
    }
  }).Stop();
  const std::vector<std::string> lines = log_.Containing("[waits] timeline:");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("[waits] timeline:\n      0.000 main             submit\n"));
  EXPECT_TRUE(lines[0].ends_with("\n  39900.000 main             submit"));
}

TEST_F(Patches, FenceWaitCountsItsThreadAndWakesTheGpuBeforeTheWait) {
  static GpuFenceWait* g_wait;
  static std::string g_seen;
  WaitProfile profile(g_clock);
  GpuFenceWait wait(
      [](PPCContext&, uint8_t*) { g_seen += fmt::format("wake {} ", g_wait->Waiters()); }, profile,
      g_clock);
  g_wait = &wait;
  for (const char* profiled : {"false", "true"}) {
    const ScopedCvar on("sarn_wait_profile", profiled);
    g_seen.clear();
    wait.Wait(ctx, base,
              [](PPCContext&, uint8_t*) { g_seen += fmt::format("wait {}", g_wait->Waiters()); });
    EXPECT_EQ(g_seen, "wake 1 wait 1") << profiled;
    EXPECT_EQ(wait.Waiters(), 0u);
  }
}

TEST_F(Patches, FenceWaitsAreAveragedOverFiveHundred) {
  const uint32_t device = memory->AllocateVirtual(0x3000);
  Store(device + 0x2B10, device);
  Store(device, 10);
  Store(device + 0x2B1C, 20);
  ctx.r3.u32 = device;
  FenceWaitStatistics statistics;
  // One call short of a second batch of 500, so a single line is expected.
  for (int i = 0; i < 999; ++i) {
    // With 10 completed and 20 issued, two units count as one fence. Target 8 is (20 - 8) / 2 = 6
    // behind the newest and 0 ahead of the completed one, which has passed it; target 20 is 0
    // behind and 5 ahead. The averages are 3.0 and 2.5.
    ctx.r4.u32 = i % 2 ? 20 : 8;
    statistics.Add(MeasureFenceDistance(ctx, base).value(), 3ms);
  }
  EXPECT_THAT(log_.Containing("[waits]"),
              ElementsAre("[waits] GPU fence waits: avg 3.00 ms, target 3.0 fences behind the "
                          "newest issued (50% the newest), 2.5 ahead of the completed one"));

  Store(device + 0x2B10, kUnmapped);
  EXPECT_FALSE(MeasureFenceDistance(ctx, base));
  ctx.r3.u32 = kUnmapped;
  EXPECT_FALSE(MeasureFenceDistance(ctx, base));
}

}  // namespace
}  // namespace sarn
