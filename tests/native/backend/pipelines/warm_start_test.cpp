/*
 * Checks that pipelines saved by one run are ready before the first frame of the next. SetUp()
 * draws a scene and copies the files it left; SecondRun() starts a new backend on them, waits for
 * the warm-up, draws the same scene and counts the pipelines still to be created. Damaged records
 * may cost new pipelines, but must not change the picture.
 */
#include <gmock/gmock.h>

#include "support/files.h"
#include "tests/native/backend/support/backend_harness.h"
#include "tests/support/log_lines.h"
#include "tests/support/wait_until.h"

namespace sarn::test {
namespace {

constexpr char kFile[] = "shader_cache/pipelines.bin";

// Three pipelines: plain, with the alpha test, and adding.
Picture DrawScene(BackendHarness& harness) {
  PacketBuilder frame;
  frame.SetShaders(harness.SolidShaders());
  frame.Clear(kClearColor, kBlack);
  frame.FillRect({0, 0, 64, 64}, kRed);
  frame.Set(native::xenos_regs::kColorControl, 8);
  frame.FillRect({0, 0, 64, 64}, kBlue);
  frame.Set(native::xenos_regs::kColorControl, 0);
  frame.Set(native::xenos_regs::kBlendControl[0], 0x01010101);
  frame.FillRect({32, 0, 64, 64}, kGreen);
  return harness.Show(frame);
}

class WarmStart : public testing::TestWithParam<platform::Host> {
 protected:
  void SetUp() override {
    BackendHarness first({.host = GetParam()});
    picture_ = DrawScene(first);
    // Yellow is red plus green. The blue fill between them left no trace, as the alpha test
    // rejected it, and green was added on the right half only.
    ASSERT_EQ(picture_.RectOf(0xFFFFFF00), (Rect{32, 0, 64, 64}));
    ASSERT_EQ(first.stats().new_pipelines, 3u);
    // The first harness and its folder go at the end of this method, so the files are copied out
    // now.
    std::filesystem::copy(first.folder(), saved_.path(), std::filesystem::copy_options::recursive);
  }

  // Runs again on the saved files, and returns the pipelines that the first frame had to create.
  uint32_t SecondRun(std::string_view warmed) {
    const LogLines log;
    // Runs before Init() with the harness's folder as the current one, so the backend finds the
    // files when it starts.
    BackendHarness second({.host = GetParam(), .prepare_device = [&](SpyDevice&) {
                             std::filesystem::copy(saved_.path(), ".",
                                                   std::filesystem::copy_options::recursive);
                           }});
    // Drawing earlier could create a pipeline that the warm-up had not reached yet, and so spoil
    // the count.
    EXPECT_TRUE(WaitUntil([&] { return !log.Containing("warm-up done").empty(); }));
    EXPECT_EQ(log.Containing(warmed).size(), 1u);
    EXPECT_EQ(DrawScene(second), picture_);
    return second.stats().new_pipelines;
  }

  TempFolder saved_;
  Picture picture_;
};

TEST_P(WarmStart, TheFirstFrameCreatesOnlyThePipelinesWhoseRecordsAreDamaged) {
  EXPECT_EQ(SecondRun("done: 3 of 3"), 0u);

  std::vector<uint8_t> bytes = ReadFileBytes(saved_ / kFile).value();
  bytes[32 + 356] = 200;  // The first record's target count.
  // Leaves the last record a byte short, so two whole records remain. One of them is damaged: 1 of
  // 2 is warmed, and the frame creates the other 2 of its 3 pipelines.
  bytes.pop_back();
  WriteFileBytes(saved_ / kFile, bytes);
  EXPECT_EQ(SecondRun("done: 1 of 2"), 2u);
}

SARN_FOR_BOTH_HOSTS(WarmStart);

}  // namespace
}  // namespace sarn::test
