/*
 * Drives the call probes and the call statistics and compares their text output literally. Hits
 * accumulate in records, a report divides the counts by the frames it has seen and writes them out
 * once its clock has moved far enough, and the statistics turn the times given to Swap into log
 * lines. The tests set those times themselves, so the expected rates are exact.
 */
#include <gmock/gmock.h>

#include "base/worker.h"
#include "native/probes/probe_table.h"
#include "native/probes/stats.h"
#include "platform/defaults.h"
#include "support/files.h"
#include "tests/support/guest_machine.h"
#include "tests/support/log_lines.h"
#include "tests/support/manual_clock.h"
#include "tests/support/temp_folder.h"

namespace sarn::native {
namespace {

using namespace std::chrono_literals;

TEST(Probes, ReportHoldsCallsCallersAndShaderArguments) {
  test::GuestMachine guest;
  PPCContext& ctx = guest.ctx;
  guest.Store(0x82000000, 0x102A1101);
  guest.Store(0x82000004, 0x102A1200);
  ProbeRecord records[3];

  ctx.r3.u64 = 0xFFFFFFFF82000000;
  ctx.r4.u32 = 0x82000004;
  ctx.r5.u32 = guest.kUnmapped;
  ctx.f1.f64 = 0.25;
  // Six calls from five callers: A is listed once although it calls twice, and E, the fifth, no
  // longer finds a place in the row.
  for (const uint32_t caller : {0xA, 0xB, 0xA, 0xC, 0xD, 0xE}) {
    ctx.lr = caller;
    records[0].Hit(0x837F0270, ctx, guest.base);
    // Changed after the first hit, yet the row expects r8 as 00000000: it shows the arguments of
    // the first call.
    ctx.r8.u32 = 0x82000000;
  }
  ctx = {};
  for (int call = 1; call <= 65; ++call) {
    if (call == 64) ctx.r4.u32 = 0x82000000;
    if (call == 65) ctx.r5.u32 = 0x82000000;
    records[2].Hit(0x837F0448, ctx, guest.base);
  }

  const test::TempFolder folder;
  const auto file = folder / "logs" / "d3d_probe.csv";
  test::ManualClock clock;
  ProbeReport report(records, file, clock);
  report.CountFrame();
  clock.Advance(10s);
  report.CountFrame();
  EXPECT_FALSE(FileExists(file));
  // Ten seconds exactly were not enough; one nanosecond more is. The third frame counts before the
  // file is written, hence 6 / 3 = 2.00 and 65 / 3 = 21.67. The record without a hit gets no row.
  clock.Advance(1ns);
  report.CountFrame();

  const std::string end = platform::kHost == platform::Host::kWindows ? "\r\n" : "\n";
  EXPECT_EQ(ReadFileText(file),
            "addr,calls,per_frame,callers,r3,r4,r5,r6,r7,r8,f1,shader_args" + end +
                "837F0270,6,2.00,0000000A 0000000B 0000000C 0000000D "
                ",82000000,82000004,20000000,00000000,00000000,00000000,0.25,21" +
                end +
                "837F0448,65,21.67,,00000000,00000000,00000000,00000000,00000000,00000000,0,2" +
                end + "# frames=3" + end);
}

TEST(Probes, CountsFromSeveralThreadsWhileReporting) {
  ProbeRecord record;
  const auto call_from = [&](uint32_t caller) {
    return Worker("guest", [&record, caller](auto) {
      const PPCContext ctx{.lr = caller};
      for (int i = 0; i < 1000; ++i) record.Hit(1, ctx, nullptr);
    });
  };
  {
    const Worker threads[] = {call_from(0xA), call_from(0xB)};
    record.Row(1);
  }
  // Either thread may have come first, so both orders of the callers are right, but no hit may be
  // lost: 2 * 1000 calls over 1000 frames give 2.00.
  EXPECT_THAT(record.Row(1000),
              testing::AnyOf(testing::StartsWith("00000001,2000,2.00,0000000A 0000000B ,"),
                             testing::StartsWith("00000001,2000,2.00,0000000B 0000000A ,")));
}

TEST(CallStatistics, LogsOneLineASecond) {
  const test::LogLines log;
  CallStatistics statistics;
  const Clock::TimePoint start(1h);
  for (int i = 0; i < 100; ++i) statistics.Count(StatCounter::kDraw);
  for (int i = 0; i < 42; ++i) statistics.Count(StatCounter::kVertexBuffer);
  for (int frame = 0; frame <= 20; ++frame) {
    // The line comes with the 21st swap, which ends 1008 ms after the start: 1008 / 21 = 48.00 ms.
    // Calls per frame are cut to whole numbers: 100 / 21 gives draw=4 and 42 / 21 gives vb=2.
    statistics.Swap(start + frame * 50ms, start + frame * 50ms + 8ms, 0xABC);
  }
  // Frame times run from the end of one swap to the end of the next: 3008 - 1008 = 2000 ms.
  statistics.Swap(start + 3007ms, start + 3008ms, 0xABC);
  EXPECT_THAT(log.Containing("[native]"),
              testing::ElementsAre(
                  "[native] fps=20.8 avg=48.00ms max=50.00ms swap=8.00ms/frame dev=0x00000ABC "
                  "drawidx=0 draw=4 beginverts=0 drawother=0 vs=0 ps=0 alu=0 rs=0 ib=0 vb=2",
                  testing::StartsWith("[native] fps=0.5 avg=2000.00ms max=2000.00ms swap=1.00ms")));
}

}  // namespace
}  // namespace sarn::native
