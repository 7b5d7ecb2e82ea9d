// What the render thread measures and logs.
#include <gmock/gmock.h>

#include "base/cvar.h"
#include "native/renderer/ab_benchmark.h"
#include "native/renderer/frame_statistics.h"
#include "native/renderer/frame_validator.h"
#include "render_interface/switches.h"
#include "tests/support/log_lines.h"
#include "tests/support/manual_clock.h"

// The default of 0 differs from both values the benchmark test asks for, so reading 10 or 20 shows
// that the benchmark wrote it.
SARN_CVAR(int32_t, benchmarked, 0, "");

namespace sarn::native {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;

// Time stands still here unless a test advances the clock, so the durations in the expected log
// lines are exact.
class Reports : public testing::Test {
 protected:
  test::LogLines log_;
  test::ManualClock clock_;
};

// Two frames are added, so the report halves the sums: record (2 + 6) / 2 = 4.00, wait (1 + 3) / 2
// = 2.00, idle 9 / 2 = 4.50, render passes 10 / 2 = 5. The busy times passed to Report are divided
// the same way, 7 / 2 = 3.50 and 3 / 2 = 1.50. The 300 is only printed and is not the divisor.
TEST_F(Reports, StatisticsAverageOverThePresentedFramesAndStartAgain) {
  FrameStatistics statistics;
  statistics.AddIdle(9);
  statistics.AddFrame(7, clock_.Now(), {1, 2, 0.5, 3, 1, 4}, FrameStats{});
  // The hitch is measured between the two AddFrame calls. The first frame has no predecessor and
  // logs none.
  clock_.Advance(51ms);
  statistics.AddFrame(8, clock_.Now(), {3, 6, 1.5, 5, 2, 8},
                      FrameStats{10, 0, 2, 3, 0, 4, 5, 6, 7});
  EXPECT_EQ(statistics.AddGpuSpan({1'000'000, 3'000'000}), 2);
  // This span ends before it starts and the next lasts a whole second. Both are refused and stay
  // out of the average, which is (2 + 4) / 2 = 3.00 ms.
  EXPECT_FALSE(statistics.AddGpuSpan({9'000'000, 8'000'000}));
  EXPECT_FALSE(statistics.AddGpuSpan({9'000'000, 1'009'000'000}));
  EXPECT_EQ(statistics.AddGpuSpan({13'000'000, 17'000'000}), 4);
  rhi::g_statRenderPasses = 10;
  rhi::g_statLoadClears = 8;
  rhi::g_statClearsInPass = 6;
  rhi::g_statClearsPartial = 4;
  rhi::g_statBarriers = 2;
  statistics.Report({300, 299, 1, 7, 3});
  // No frame came since the last report, so the averages must print as 0.00 instead of dividing by
  // zero. The pass count has started again too, and without a replay time the replay line is left
  // out.
  statistics.Report({600, 599, 1, 0});

  EXPECT_THAT(
      log_.Containing("[native]"),
      ElementsAre(
          EndsWith("hitch 51.0 ms at guest frame 8: record 6.0 ms, wait 3.0 ms, 2 new pipelines, 3 "
                   "textures, 10 draws (misses: shaders 4.0 pipelines 5.0 textures 6.0 ms; "
                   "resolves 7.0 ms)"),
          EndsWith("presented 300 frames (guest frame 299, dropped 1): record avg 4.00 max 6.00 "
                   "ms, wait for slot avg 2.00 max 3.00 ms"),
          EndsWith("replay busy 1.50 ms per frame, render thread waited 1.00 ms for it"),
          EndsWith("avg acquire 4.00 submit 6.00 present 1.50 idle 4.50 ms; per frame 5 render "
                   "passes (4 load clears; not: 3 in a pass, 2 partial), 1 barriers; submit thread "
                   "busy 3.50 ms; GPU frame 3.00 ms, idle before 5.00 ms"),
          EndsWith("record avg 0.00 max 0.00 ms, wait for slot avg 0.00 max 0.00 ms"),
          HasSubstr("avg acquire 0.00 submit 0.00 present 0.00 idle 0.00 ms; per frame 0 render")));
}

TEST_F(Reports, StatisticsSayWhenTheGpuIsNotTimed) {
  FrameStatistics statistics;
  statistics.LeaveOutGpuTimes();
  statistics.AddFrame(7, clock_.Now(), {1, 2, 0.5, 3, 1, 4}, FrameStats{});
  statistics.Report({300, 299, 1, 7});
  EXPECT_THAT(log_.Containing("[native]   avg acquire"),
              ElementsAre(EndsWith("submit thread busy 7.00 ms; GPU not timed (the queue has no "
                                   "timestamps)")));
}

TEST_F(Reports, FrameRateIsRenewedAfterASecond) {
  FrameRateMeter meter(clock_.Now());
  // Up to 999 ms the rate stays 0. The 60th frame, at 1250 ms, completes the period: 60 / 1.25 s =
  // 48. At 2000 ms only 750 ms of the next period have passed, so 48 stands.
  for (int frame = 0; frame < 59; ++frame) EXPECT_EQ(meter.CountFrame(clock_.Now() + 999ms), 0);
  EXPECT_EQ(meter.CountFrame(clock_.Now() + 1250ms), 48);
  EXPECT_EQ(meter.CountFrame(clock_.Now() + 2000ms), 48);
}

TEST_F(Reports, BenchmarkAlternatesAndMeasuresOnlySettledFrames) {
  AbBenchmark benchmark;
  for (int frame = 0; frame < 1200; ++frame) {
    EXPECT_THAT(log_.Containing("fps"), IsEmpty());
    benchmark.BeginFrame("benchmarked=10|20");
    const int32_t value = SARN_GET(benchmarked);
    ASSERT_EQ(value, frame / 60 % 2 ? 20 : 10);
    // The sides change places every 60 frames, and the first 8 frames of a turn are made very
    // slow. If they counted, side 10 would average (8 * 500 + 52 * 10) / 60 = 75 ms instead of 10.
    const int32_t ms = frame % 60 < 8 ? 500 : value;
    clock_.Advance(ms * 1ms);
    benchmark.AddGpuTime(benchmark.side(), ms / 2);
    benchmark.EndFrame(clock_.Now(), ms / 10);
  }
  // None of these may change the variable. It reads 10, the first side's value, although the last
  // measured frame ran with 20.
  for (const char* invalid : {"", "benchmarked|1=2", "benchmarked=1", "=1|2"}) {
    benchmark.BeginFrame(invalid);
    EXPECT_EQ(SARN_GET(benchmarked), 10) << invalid;
  }
  EXPECT_THAT(
      log_.Containing("A/B"),
      ElementsAre(EndsWith("A/B benchmarked: 10 | 20"),
                  EndsWith("A/B benchmarked = 10: 100.0 fps (frame 10.00 ms, record 1.00, GPU "
                           "5.00) | = 20: 50.0 fps (frame 20.00 ms, record 2.00, GPU 10.00)"),
                  EndsWith("A/B : 1 | 2")));
}

TEST_F(Reports, ValidationNamesWhatIsMissingUntilItIsCompiled) {
  std::set<std::string> spirv = {"vs_0000000000000001", "ps_0000000000000000"};
  uint64_t generation = 0;
  FrameValidator validator(
      {[&](const std::string& name) { return spirv.contains(name); }, [&] { return generation; }});
  FramePacket packet = {.front_buffer = 0xF00};
  DrawCommand draw;
  draw.vs_hash = draw.ps_hash = 1;
  draw.primitive = 4;
  packet.Add(draw);
  // A hash of 0 counts as missing even though the set holds ps_0000000000000000.
  draw.ps_hash = 0;
  // The log counts this under 13, without the 16.
  draw.primitive = 16 + 13;
  draw.element_count = 1;
  draw.rt_surface[0] = 5;
  draw.indexed = true;
  draw.start = 0x7FFFFFFF;  // Twice the end wraps to 4 in 32 bits.
  draw.count = 3;
  draw.ib_size = 6;
  packet.Add(draw);
  packet.Add(ResolveCommand{.flags = 1, .dest_texture = 2, .src_rect = {-1, 0, 8, 9}});
  const auto validate = [&](uint64_t frame) {
    const test::LogLines log;
    packet.frame = frame;
    validator.Validate(packet);
    return log.Containing("[native]");
  };

  EXPECT_THAT(validate(149), IsEmpty());
  EXPECT_THAT(
      validate(150),
      ElementsAre(
          EndsWith("no SPIR-V for ps 0000000000000001"),
          EndsWith("no SPIR-V for ps 0000000000000000"),
          HasSubstr("ib16 out of range: start 2147483647 count 3 base 0 ib 00000000 size 6"),
          EndsWith("frame 150: 2 draws (0 vs / 2 ps without SPIR-V, 1 without decl, 1 ib16 out of "
                   "range), 0 clears, 1 resolves, 2 render targets, front 00000F00"),
          EndsWith("primitives 4:1 13:1"),
          HasSubstr(
              "resolve flags 00000001 rect false (4294967295,0)-(8,9) dest 00000002: 00000000 ")));
  EXPECT_THAT(validate(299), IsEmpty());
  spirv = {"ps_0000000000000001"};
  // The pixel shader is in the set by now, but a miss is remembered until the generation changes.
  EXPECT_THAT(validate(300), testing::Contains(HasSubstr("0 vs / 2 ps without")));
  ++generation;
  for (uint64_t frame = 450; frame < 3000; frame += 150) {
    // The new generation has the misses looked up again, which leaves only the hash of 0. The
    // vertex shader has left the set and is still not missed, because a shader once found stays
    // found.
    EXPECT_THAT(validate(frame), testing::Contains(HasSubstr("0 vs / 1 ps without")));
  }
  // By now 19 frames have been reported, 150 to 2850 in steps of 150. A missing shader is named
  // once, range errors stop after 12 lines and resolves after 3.
  EXPECT_EQ(log_.Containing("no SPIR-V").size(), 2);
  EXPECT_EQ(log_.Containing("range: start").size(), 12);
  EXPECT_EQ(log_.Containing("resolve flags").size(), 3);
}

}  // namespace
}  // namespace sarn::native
