// The files that the renderer reads and writes.
#include <fmt/format.h>
#include <gmock/gmock.h>

#include <atomic>
#include <thread>

#include "base/cvar.h"
#include "base/paths.h"
#include "native/renderer/command_files.h"
#include "native/renderer/dump_trigger.h"
#include "native/renderer/flicker_catch.h"
#include "native/renderer/pipeline_cache_file.h"
#include "native/renderer/replay_buffer.h"
#include "native/renderer/screenshots.h"
#include "support/files.h"
#include "support/text.h"
#include "tests/support/log_lines.h"
#include "tests/support/manual_clock.h"
#include "tests/support/scoped_cvar.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_until.h"

// The dump test expects this "fast" back once a dump in shadow mode is over.
SARN_CVAR(std::string, readback_resolve, "fast", "In place of the GPU plug-in's.");

namespace sarn::native {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::EndsWith;
using testing::IsEmpty;

// Grey, but for `blocks` white blocks of 32 pixels in the row that begins at `top`.
Picture Grey(uint64_t frame, uint8_t level = 100, uint32_t blocks = 0, uint32_t top = 32) {
  auto rgba = std::make_shared<std::vector<uint8_t>>(kPictureRowBytes * kPictureHeight, level);
  // A row of blocks at the bottom is cut off by the picture's edge: with `top` at 704 of 720
  // lines, 16 lines are filled instead of 32.
  for (uint32_t y = top; y < std::min(top + 32, kPictureHeight); ++y) {
    std::fill_n(&(*rgba)[y * kPictureRowBytes + 64 * 4], blocks * 32 * 4, 255);
  }
  return {frame, rgba};
}

// LogPath leads into the temporary working folder, so what one test writes is not found by the
// next.
class RendererFiles : public testing::Test {
 protected:
  test::TempWorkingFolder folder_;
  test::LogLines log_;
  test::ManualClock clock_;
};

// The middle frame must differ from both neighbours by more than 40 levels, while these differ
// from each other by less than 16. So 140 between 100 and 100 is no flicker, and 255 between 100
// and 116 is none either, but 156 between 100 and 115 is one (56 and 41 against 15). Five changed
// blocks are too few, six are logged. Frame 4 after frame 2 is no neighbour.
TEST_F(RendererFiles, FlickerIsAFrameUnlikeTwoNeighboursThatAgree) {
  // With this at 10, the flickers of six and nine blocks are logged without being saved; the one
  // that covers the whole picture is saved too.
  const test::ScopedCvar least("sarn_native_flicker_min_blocks", "10");
  const struct {
    Picture middle, after;
    const char* line;
  } cases[] = {
      {Grey(2, 100, 5), Grey(3), nullptr},
      {Grey(2, 100, 6), Grey(3), "in 6 of 920 32-px blocks (box 8,4-31,7 of 160x90)"},
      {Grey(2, 100, 9, 704), Grey(3), "in 9 of 920 32-px blocks (box 8,88-43,91 of 160x90)"},
      {Grey(2, 140), Grey(3), nullptr},
      {Grey(2, 255), Grey(3, 116), nullptr},
      {Grey(2, 255), Grey(4), nullptr},
      {Grey(2, 156), Grey(3, 115), "(box 0,0-159,91 of 160x90); frames saved to logs/flicker"}};
  for (const auto& [middle, after, line] : cases) {
    // Holds in each round because the one case that saves its frames is the last.
    EXPECT_FALSE(std::filesystem::exists(LogPath("flicker")));
    const test::LogLines log;
    FlickerCatch flicker;
    flicker.Add(Grey(1), {}, /*looking=*/false);
    flicker.Add(middle,
                {{.vs_hash = 0xA,
                  .base_vertex = -1,
                  .skipped = true,
                  .uploads = 2,
                  .vs_constants = {0.5f}}},
                false);
    // The verdict on frame 2 falls here, when its second neighbour arrives. The box in the log
    // counts cells of 8 pixels: white from x = 64 to 255 gives 8 to 31. Blocks in the bottom row
    // count in full, which is why a box can end at 91 of 90.
    flicker.Add(after, {}, true);
    if (line == nullptr) {
      EXPECT_THAT(log.Containing("flicker"), IsEmpty());
    } else {
      EXPECT_THAT(log.Containing("flicker #1: guest frame 2 "), ElementsAre(EndsWith(line)));
    }
  }
  // Empty but present: a frame without draws still gets its list, whereas a missing file would not
  // compare equal to "".
  EXPECT_EQ(ReadFileText(LogPath("flicker") / "flicker_000003_c_after.txt"), "");
  EXPECT_THAT(
      ReadFileText(LogPath("flicker") / "flicker_000002_b_glitch.txt").value(),
      testing::StartsWith("   0 vs 000000000000000A ps 0000000000000000 rt 00000000 ds 00000000 vb "
                          "00000000+0/0 ib 00000000 start 0 count 0 prim 0 bv -1 tex 00000000 "
                          "00000000 00000000 00000000 SKIPPED UPLOADS 2\n     vsc 0.5 0 0 "));
}

TEST_F(RendererFiles, FlickerIsOnlyLoggedAfterFortySaves) {
  // A file in the folder's place spares this test 330 MB.
  ASSERT_TRUE(WriteFileText(LogPath("flicker"), ""));
  const Picture grey = Grey(0);
  const Picture white = Grey(0, 255);
  FlickerCatch flicker;
  // Of 43 frames in turn grey and white, the 41 that have a neighbour on both sides are flickers.
  // The first forty lines speak of saved frames, even though the file in the way stops the
  // writing; the last ends with the box.
  for (uint64_t frame = 0; frame < 43; ++frame) {
    flicker.Add({frame, (frame % 2 == 0 ? grey : white).rgba}, {}, true);
  }
  EXPECT_THAT(log_.Containing("frames saved"), testing::SizeIs(40));
  EXPECT_THAT(log_.Containing("flicker #41: "), ElementsAre(EndsWith("of 160x90)")));
}

TEST_F(RendererFiles, ScreenshotSeriesFollowsTheEnvironment) {
  const struct {
    std::optional<std::string> folder, seconds;
    // The interval is counted at 30 frames a second: unset means 10 seconds, so frame 300, and
    // "2s" is read as 2, so frame 60. Zero and text without a number become one second. 1000 is
    // where the search gives up: without a folder name there is no series.
    uint64_t first_after_zero;
  } cases[] = {{"x", {}, 300},  {"x", "0", 30},  {"x", "abc", 30},
               {"x", "2s", 60}, {"", "1", 1000}, {{}, "1", 1000}};
  for (const auto& [folder, seconds, expected] : cases) {
    const Screenshots screenshots(folder, seconds);
    uint64_t frame = 1;
    while (frame < 1000 && !screenshots.WantShot(frame, false)) ++frame;
    EXPECT_EQ(frame, expected);
  }
  // An empty folder name still allows single shots, which go to logs/shots. The second argument
  // ends up in the file name as "_ab1"; without it the name is just the frame's number.
  Screenshots("", {}).Save(Grey(12), 1);
  EXPECT_TRUE(FileExists(LogPath("shots") / "native_000012_ab1.ppm"));
}

TEST_F(RendererFiles, ReplayKeepsNinetyFramesAndStartsAnew) {
  ReplayBuffer replay;
  // Images that cannot be written are skipped, which spares this test 250 MB.
  const auto no_pixels = std::make_shared<std::vector<uint8_t>>();
  for (uint64_t frame = 0; frame < 100; ++frame) replay.Add({frame, no_pixels}, "old");
  // Takes the frames out of the buffer: the index of 000102 holds frame 100 alone, not the 89
  // younger ones of the first batch. Of frames 0 to 99 the last ninety remain, so the first index
  // begins with frame 10.
  replay.Write(101);
  replay.Add(Grey(100), "new");
  replay.Write(102);
  const auto index = [](const char* name) {
    return ReadFileText(LogPath("replay") / name / "frames.txt").value_or("");
  };
  // The files are written in the background, so the test polls; `index` yields "" while there is
  // no file yet.
  EXPECT_TRUE(test::WaitUntil([&] { return SplitLines(index("000101")).size() == 90; }));
  EXPECT_TRUE(index("000101").starts_with("frame_000010.ppm: old\n"));
  EXPECT_TRUE(test::WaitUntil([&] { return index("000102") == "frame_000100.ppm: new\n"; }));
}

TEST_F(RendererFiles, ShotsAndReplaysOnAFullDiskLeaveNoPartOfAFileAndSayWhy) {
  const std::filesystem::path shots = LogPath("shots"), replay = LogPath("replay") / "000003";
  // Writes to these fail as on a full disk.
  for (const std::filesystem::path& file :
       {shots / "native_000012.ppm", replay / "frames.txt", replay / "frame_000001.ppm"}) {
    ASSERT_TRUE(CreateFolders(file.parent_path()));
    // The writers fill "<name>.tmp" first and then rename it. The link sends those writes to
    // /dev/full, where they fail with "No space left on device".
    std::filesystem::create_symlink("/dev/full", file.string() + ".tmp");
  }
  Screenshots("", {}).Save(Grey(12), {});
  EXPECT_THAT(log_.Containing("screenshot of guest frame 12 not written"),
              ElementsAre(EndsWith(fmt::format("to {}: No space left on device",
                                               PathToUtf8(shots / "native_000012.ppm")))));
  ReplayBuffer buffer;
  buffer.Add(Grey(1), "one");
  buffer.Add(Grey(2), "two");
  buffer.Write(3);
  // Three files are due: the index and two pictures. The index and frame 1 meet a link and fail,
  // while frame 2 must still be written. The log line is awaited before the folder is looked at,
  // because the writing goes on in the background.
  ASSERT_TRUE(test::WaitUntil([&] { return !log_.Containing("F8: 2 of 3 files").empty(); }));
  EXPECT_THAT(log_.Containing("F8: 2 of 3 files"),
              ElementsAre(EndsWith(
                  fmt::format("not written to {}: No space left on device", PathToUtf8(replay)))));
  const auto files_in = [](const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      names.push_back(PathToUtf8(entry.path().filename()));
    }
    std::ranges::sort(names);
    return names;
  };
  // The temporary names must be gone as well, not just the final ones.
  EXPECT_THAT(files_in(shots), IsEmpty());
  EXPECT_THAT(files_in(replay), ElementsAre("frame_000002.ppm"));
}

TEST_F(RendererFiles, PipelineCacheIsReadOnlyFromARegularFileWithinItsLimit) {
  ASSERT_TRUE(CreateFolders(PipelineCacheFile::Path().parent_path()));
  // /dev/zero never ends, so a loader that read before it looked at the kind of file would not
  // come back.
  std::filesystem::create_symlink("/dev/zero", PipelineCacheFile::Path());
  EXPECT_THAT(PipelineCacheFile::Load(), IsEmpty());
  // Removes the link itself, not the device it points to, and so makes room for a real file.
  std::filesystem::remove(PipelineCacheFile::Path());
  ASSERT_TRUE(WriteFileText(PipelineCacheFile::Path(), ""));
  // Sparse: it takes no room on the disk.
  std::filesystem::resize_file(PipelineCacheFile::Path(), PipelineCacheFile::kMaxFileBytes + 1);
  EXPECT_THAT(PipelineCacheFile::Load(), IsEmpty());
  EXPECT_THAT(log_.Containing("pipeline cache not read from"),
              ElementsAre(EndsWith(": not a regular file"), EndsWith(": larger than its limit")));
}

TEST_F(RendererFiles, PipelineCacheIsSavedAfterNewsAndAtMostEveryTwentySeconds) {
  uint8_t fetches = 0;
  // Each fetch returns 2048 bytes that hold its own number, so the loaded file tells which save it
  // came from.
  PipelineCacheFile file([&] { return std::vector<uint8_t>(2048, ++fetches); }, clock_);
  const auto saved = [&](size_t times) {
    return test::WaitUntil([&] { return log_.Containing("cache saved: 2 KB").size() == times; });
  };
  file.MaybeSave(0);
  EXPECT_EQ(fetches, 0);
  // The first news is saved at once, without waiting for twenty seconds to pass.
  file.MaybeSave(1);
  ASSERT_TRUE(saved(1));
  clock_.Advance(19s);
  // After 19 seconds it is too early, but the news must be remembered: the calls below pass 0 and
  // still bring about the second save.
  file.MaybeSave(3);
  EXPECT_EQ(fetches, 1);
  clock_.Advance(1s);
  // Polls, since the log line of the first save does not promise that its writer has quite
  // finished.
  EXPECT_TRUE(test::WaitUntil([&] { return file.MaybeSave(0), fetches == 2; }));
  ASSERT_TRUE(saved(2));
  EXPECT_EQ(PipelineCacheFile::Load(), std::vector<uint8_t>(2048, 2));
}

// Holds the pipeline cache's writer at its first look at the time, before it writes.
class HeldWriterClock final : public Clock {
 public:
  TimePoint Now() override {
    // The thread that made the clock passes straight through; a different thread is stopped here
    // until Release. `held` then stays false, so later looks at the time are not held up.
    if (std::this_thread::get_id() != render_thread_) {
      writer_waits = true;
      writer_waits.notify_all();
      held.wait(true);
    }
    return time.Now();
  }
  void SleepUntil(TimePoint until) override { time.SleepUntil(until); }
  void Release() {
    held = false;
    held.notify_all();
  }

  test::ManualClock time;
  std::atomic<bool> held = true;
  std::atomic<bool> writer_waits = false;

 private:
  const std::thread::id render_thread_ = std::this_thread::get_id();
};

TEST_F(RendererFiles, PipelineCacheIsSavedAgainOnlyOnceTheLastSaveIsWritten) {
  HeldWriterClock clock;
  uint8_t fetches = 0;
  PipelineCacheFile file(
      [&] {
        // A save in the meantime would wait for the held writer: let it go.
        if (++fetches > 1) clock.Release();
        return std::vector<uint8_t>(2048, fetches);
      },
      clock);
  file.MaybeSave(1);
  ASSERT_TRUE(test::WaitUntil([&] { return clock.writer_waits.load(); }));
  // The twenty seconds are over, so the unfinished write is the one thing left that can prevent a
  // second save.
  clock.time.Advance(20s);
  file.MaybeSave(1);
  EXPECT_EQ(fetches, 1) << "saved while the last save was being written";
  clock.Release();
  // The clock has not moved since the release, so this passes only if the interval is counted from
  // the start of the last save and not from the end of its writing.
  EXPECT_TRUE(test::WaitUntil([&] { return file.MaybeSave(0), fetches == 2; }))
      << "the news is kept for a later frame";
  EXPECT_TRUE(test::WaitUntil([&] { return log_.Containing("cache saved: 2 KB").size() == 2; }));
}

TEST_F(RendererFiles, PipelineCacheThatYieldsLessThanItsSizeIsNotLoaded) {
  ASSERT_TRUE(CreateFolders(PipelineCacheFile::Path().parent_path()));
  // A file in sysfs counts as regular and reports a whole page as its size, but yields just a few
  // bytes such as "0-7". The loader must notice the short read and return nothing rather than a
  // buffer that is mostly padding.
  std::filesystem::create_symlink("/sys/devices/system/cpu/online", PipelineCacheFile::Path());
  EXPECT_THAT(PipelineCacheFile::Load(), IsEmpty());
  EXPECT_THAT(log_.Containing("pipeline cache: 0 KB loaded"), testing::SizeIs(1));
}

TEST_F(RendererFiles, FailedSaveOfThePipelineCacheIsNotCalledSaved) {
  // A file with the folder's name keeps the folder from being created, so the save cannot succeed.
  ASSERT_TRUE(WriteFileText(folder_ / "shader_cache", "in the way"));
  PipelineCacheFile([] { return std::vector<uint8_t>(1); }, clock_).MaybeSave(1);
  EXPECT_THAT(log_.Containing("saved"), IsEmpty());
}

TEST_F(RendererFiles, CommandFilesAreConsumedOnEverySixtyFourthFrame) {
  using Files = std::vector<std::pair<const char*, const char*>>;
  // The expected text shows the order of handling, which does not depend on the order of writing:
  // dump, toggle, setting, mode. Only the first line of menu_set counts, split at its first "="
  // with blanks kept: "a = b=c" gives "a " and " b=c". A line without "=" is dropped. The mode is
  // the leading number, " 7x" being 7 and "x" being 0. For menu_toggle it is enough that the file
  // exists.
  const std::pair<Files, std::string> cases[] = {
      {{{"diag_mode", " 7x"},
        {"menu_set", "a = b=c\nd=e"},
        {"menu_toggle", ""},
        {"dump_request", "collapse\n"}},
       "dump;toggle;[a ][ b=c];7;"},
      {{{"diag_mode", "x"}, {"menu_set", "nothing\na=b"}}, "0;"},
      {{{"menu_set", "=\r\n"}}, "[][];"}};
  for (const auto& [files, expected] : cases) {
    for (const auto& [name, text] : files) ASSERT_TRUE(WriteFileText(LogPath(name), text));
    std::string done;
    CommandFiles commands({[&] { done += "dump;"; }, [&] { done += "toggle;"; },
                           [&](auto name, auto value) { done += "[" + name + "][" + value + "];"; },
                           [&](uint32_t mode) { done += std::to_string(mode) + ";"; }});
    uint64_t frame = 0;
    // Counts frames until something has been carried out; the whole batch must then have come in
    // that one frame, whose number is a multiple of 64.
    EXPECT_TRUE(test::WaitUntil([&] { return commands.Process(++frame), !done.empty(); }));
    EXPECT_EQ(frame % 64, 0);
    EXPECT_EQ(done, expected);
    // Files whose content led to nothing are removed too.
    EXPECT_TRUE(std::filesystem::is_empty(folder_ / "logs"));
  }
}

TEST_F(RendererFiles, DumpWaitsForTheEmulatedGpuOnlyInShadowMode) {
  DumpTrigger trigger;
  trigger.Request(0);
  EXPECT_TRUE(trigger.IsDue(0));

  const test::ScopedCvar mode("sarn_native", "shadow");
  trigger.Request(998);
  // The later request restarts the wait: the dump is due at 1000 + 6 and not at 998 + 6. The
  // readback stays "full" for ten frames from there and returns to "fast" at 1016. That must be
  // the value from before both requests, not the "full" that belongs to the first.
  trigger.Request(1000);
  for (uint64_t frame = 1000; frame < 1020; ++frame) {
    EXPECT_EQ(trigger.IsDue(frame), frame == 1006);
    EXPECT_EQ(SARN_GET(readback_resolve), frame < 1016 ? "full" : "fast");
  }
}

}  // namespace
}  // namespace sarn::native
