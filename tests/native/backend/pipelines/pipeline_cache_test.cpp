/*
 * Runs the pipeline cache against a fake device, a real temporary folder and a real warm-up file.
 * A test draws by changing the request and looking it up, then may start another run, which builds
 * a new cache over the same file as a restarted program would. Warmed pipelines are made from
 * modules in the folder and drawn ones from the request's shaders, so the stage texts "stored-vs"
 * and "vs" tell who made a pipeline. Compiles go on in other threads, so tests hold the device or
 * wait for a log line to fix the order of events.
 */
#include "native/backend/pipelines/pipeline_cache.h"

#include <sys/fsuid.h>
#include <sys/resource.h>
#include <unistd.h>

#include "tests/native/backend/pipelines/request_fixture.h"
#include "tests/support/log_lines.h"
#include "tests/support/scoped_cvar.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_until.h"

namespace sarn::native {
namespace {

using enum ShaderStage;
using test::ScopedCvar;
using test::WaitUntil;
using testing::ElementsAre;
using testing::HasSubstr;

class Pipelines : public RequestFixture {
 protected:
  // The file names carry the request's shader hashes, 0xA and 0xB, by which the warm-up finds the
  // modules.
  Pipelines() {
    WriteFileText(folder_ / "vs_000000000000000A.spv", test::FakeSpirv(kVertex, "stored-vs"));
    WriteFileText(folder_ / "ps_000000000000000B.spv", test::FakeSpirv(kPixel, "stored-ps"));
    StartRun();
  }
  // Runs before the members are destroyed. A test that stops early may leave the device held, and
  // the cache could then not finish its compiles.
  ~Pipelines() { device_.Hold(false); }

  // emplace() destroys the previous cache before it makes the new one. The statistics start
  // afresh, but the log and the device's counters carry on over all runs of a test.
  void StartRun() {
    cache_.emplace(PipelineContext{&device_, nullptr, &geometry_, &flat_, 2.0f});
    cache_->StartWarmup(file_, folder_.path());
    stats_ = {};
  }
  void WaitForWarmup(std::string_view result) {
    ASSERT_TRUE(WaitUntil([&] { return !log_.Containing("warm-up done").empty(); }));
    EXPECT_THAT(log_.Containing("warm-up done").back(), HasSubstr(result));
  }

  PipelineLookup Lookup() { return cache_->Pipeline(request_, stats_); }
  const test::FakePipeline* Get() {
    return static_cast<const test::FakePipeline*>(Lookup().pipeline);
  }
  std::string Stages() { return Get() ? Get()->stages : "no pipeline"; }
  // Draws with `count` different states.
  void DrawStates(uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
      Set(0x210C, i);
      Lookup();
    }
  }
  std::vector<WarmupRecord> Stored() { return ParseWarmupFile(*ReadFileBytes(file_)).records; }

  // Lets a lookup wait up to two minutes, so that a draw normally gets its pipeline at once. Tests
  // of the time budget put a shorter value over it.
  ScopedCvar patient_{"sarn_native_pipeline_wait_ms", "120000"};
  test::LogLines log_;
  test::TempFolder folder_;
  const std::filesystem::path file_ = folder_ / "shader_cache" / "pipelines.bin";
  test::FakeDevice device_;
  test::FakeShader geometry_{"gs"};
  test::FakeShader flat_{"flat"};
  FrameStats stats_;
  // Declared last so that it is destroyed first, while the device and shaders it points to still
  // exist.
  std::optional<PipelineCache> cache_;
};

TEST_F(Pipelines, APipelineWithoutItsPixelShaderIsNotKeptForTheFinishedShader) {
  request_.pixel.shader = nullptr;
  EXPECT_EQ(Stages(), "vs none none");
  EXPECT_TRUE(Stored().empty());
  request_.pixel.shader = &pixel_;
  EXPECT_EQ(Stages(), "vs none ps");
  EXPECT_EQ(stats_.new_pipelines, 2u);

  // Neither the tiles variant nor a diagnostic pipeline is stored, so the complete pipeline from
  // above remains the one record.
  request_.pixel.tiles_variant = true;
  EXPECT_TRUE(Get());
  request_.pixel.tiles_variant = false;
  request_.diag_mode = DiagMode::kFlat;
  request_.primitive = 8;
  EXPECT_EQ(Stages(), "vs gs flat");
  EXPECT_EQ(Stored().size(), 1u);
}

TEST_F(Pipelines, AFrameWaitsForSlowCompilesOnlyWithinItsBudget) {
  const ScopedCvar budget("sarn_native_pipeline_wait_ms", "5");
  device_.Hold(true);
  DrawStates(51);
  EXPECT_FALSE(Lookup().pipeline || Lookup().known_failure);
  device_.Hold(false);
  // The last state has been looked up repeatedly by now, yet 51 requests in all means that a
  // pending compile is not asked for again.
  ASSERT_TRUE(WaitUntil([&] { return Get() && device_.pipelines_asked == 51; }));
  EXPECT_EQ(stats_.new_pipelines, 51u);
  cache_.reset();
  EXPECT_THAT(log_.Containing("pipeline compiles"), ElementsAre(HasSubstr("50 done")));
}

TEST_F(Pipelines, ADumpedFrameAndTheSynchronousSettingNeverLoseADraw) {
  const ScopedCvar impatient("sarn_native_pipeline_wait_ms", "0");
  cache_->StartFrame(1, true);
  EXPECT_TRUE(Get());
  cache_->StartFrame(2, false);
  const ScopedCvar synchronous("sarn_native_async_pipelines", "false");
  // Other flags make a new key; the pipeline kept from frame 1 would prove nothing.
  request_.flags = 2;
  EXPECT_TRUE(Get());
}

TEST_F(Pipelines, AFailureIsTriedThreeTimesSixtyFramesApart) {
  device_.refuse = true;
  // Tries fall on frames 1, 1 + 60 = 61 and 61 + 60 = 121. Frame 60 is one too early, and after
  // the third try even frame 999 brings no other.
  const std::pair<uint64_t, int> tries_by_frame[] = {{1, 1}, {60, 1}, {61, 2}, {121, 3}, {999, 3}};
  for (const auto& [frame, tries] : tries_by_frame) {
    cache_->StartFrame(frame, false);
    EXPECT_TRUE(Lookup().known_failure);
    EXPECT_EQ(device_.pipelines_asked, tries);
  }
  EXPECT_THAT(log_.Containing("failed to compile"),
              ElementsAre(testing::EndsWith("(try 1 of 3)"), testing::EndsWith("(try 2 of 3)"),
                          testing::EndsWith("(try 3 of 3): its draws are skipped")));

  request_.flags = 2;
  EXPECT_TRUE(Lookup().known_failure);
  device_.refuse = false;
  // The second pipeline first failed at frame 999, so 999 + 60 is its next try, and this one
  // succeeds.
  cache_->StartFrame(1059, false);
  EXPECT_TRUE(Get());
}

TEST_F(Pipelines, TheWarmUpGivesAnUnfitModuleNotToTheDevice) {
  Lookup();
  WriteFileText(folder_ / "vs_000000000000000A.spv", "");
  StartRun();
  WaitForWarmup("0 of 1");
  EXPECT_EQ(device_.shaders_made, 1) << "only the pixel shader";
  EXPECT_THAT(log_.Containing("vs_000000000000000A.spv is no usable vs shader (empty)"),
              testing::SizeIs(1));
}

TEST_F(Pipelines, ARejectedModuleNeverReachesTheDevice) {
  Lookup();
  // The module has a proper form, so it does reach createShader(), which returns an invalid
  // shader. The single pipeline request counted below is the one from the first lookup.
  WriteFileText(folder_ / "ps_000000000000000B.spv", test::FakeSpirv(kPixel, "damaged"));
  StartRun();
  WaitForWarmup("0 of 1");
  const test::FakeShader damaged("damaged");
  request_.pixel.shader = &damaged;
  EXPECT_TRUE(Lookup().known_failure);
  EXPECT_EQ(device_.pipelines_asked, 1);
}

TEST_F(Pipelines, TheSecondRunCreatesNoneForItsDraws) {
  request_.flags = 0x102;
  request_.primitive = 8;
  DrawStates(100);
  StartRun();
  WaitForWarmup("100 of 100");
  DrawStates(100);
  EXPECT_EQ(stats_.new_pipelines, 0u);
  EXPECT_EQ(Stages(), "stored-vs gs stored-ps");
  // The second constant is the bit pattern of the 2.0f given to the PipelineContext.
  EXPECT_THAT(Get()->constants, ElementsAre(0x102, 0x40000000));
  EXPECT_EQ(log_.Containing("100 warmed pipelines used").size(), 1u);
  // Still 100 records: using a warmed pipeline does not append it again.
  EXPECT_EQ(std::filesystem::file_size(file_), 100 * SerializeRecord(Stored()[0]).size());
}

TEST_F(Pipelines, ADamagedFileStillWarmsItsGoodRecordsAndIsMended) {
  DrawStates(4);
  std::vector<uint8_t> bytes = *ReadFileBytes(file_);
  const size_t record_size = bytes.size() / 4;
  // A record has 8 bytes of mark and size and 24 of key and hashes before its description, hence
  // the 32.
  bytes[record_size + 32 + 356] = 200;  // The second record's target count.
  // The last record is now one byte short, so three are intact, and the second of those has a
  // description that does not parse.
  bytes.pop_back();
  WriteFileBytes(file_, bytes);

  StartRun();
  WaitForWarmup("2 of 3");
  DrawStates(4);
  EXPECT_EQ(stats_.new_pipelines, 2u);
  EXPECT_EQ(log_.Containing("differs from this run's description").size(), 1u);
  // The cut-off record is removed, leaving three, and the two new pipelines are appended. The
  // repaired second record replaces the damaged one by its key, so four are read back.
  EXPECT_EQ(std::filesystem::file_size(file_), 5 * record_size);
  ASSERT_EQ(Stored().size(), 4u);
  for (const WarmupRecord& record : Stored()) EXPECT_TRUE(ParseDescription(record.description));
}

// The most memory that the process has held so far.
uint64_t PeakBytes() {
  rusage usage = {};
  getrusage(RUSAGE_SELF, &usage);
  // Linux reports ru_maxrss in KiB.
  return uint64_t(usage.ru_maxrss) * 1024;
}

TEST_F(Pipelines, AHugeDamagedFileCostsNoMemoryAndIsCutBackToItsGoodRecords) {
  constexpr uint64_t kHuge = uint64_t{4} << 30;  // Sparse, so it takes no disk.
  DrawStates(1);
  const std::vector<uint8_t> good = *ReadFileBytes(file_);
  // The size is 0xFFFFFFF0, 16 bytes less than 4 GiB. With its 8 leading bytes the record still
  // fits into the file, so a check against the file's length alone would accept it.
  const std::vector<uint8_t> record_of_4_gib = {'G', 'L', 'P', '2', 0xF0, 0xFF, 0xFF, 0xFF};
  for (const std::vector<uint8_t>& head : {std::vector<uint8_t>(), good, record_of_4_gib}) {
    WriteFileBytes(file_, head);
    std::filesystem::resize_file(file_, kHuge);
    const uint64_t peak = PeakBytes();
    StartRun();
    EXPECT_LT(PeakBytes() - peak, uint64_t{64} << 20) << head.size();
    EXPECT_EQ(std::filesystem::file_size(file_), head == good ? good.size() : 0) << head.size();
  }
}

TEST_F(Pipelines, AFileThatCannotBeReadIsEmptiedBeforeRecordsAreAppended) {
  DrawStates(2);
  const uintmax_t two_records = std::filesystem::file_size(file_);
  // Root reads any file, but not while this thread acts for another user on the file system.
  const bool root = geteuid() == 0;
  for (const std::filesystem::path& folder : {folder_.path(), file_.parent_path()}) {
    std::filesystem::permissions(folder, std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
  }
  // User 65534 must own the file for the owner's write-only permission to apply to it.
  if (root) {
    ASSERT_EQ(chown(file_.c_str(), 65534, 65534), 0);
  }
  std::filesystem::permissions(file_, std::filesystem::perms::owner_write);
  // Changes the file system user of this thread alone and takes away root's right to read every
  // file. It is set back before the checks.
  if (root) setfsuid(65534);
  EXPECT_FALSE(ReadFileBytes(file_));
  StartRun();
  if (root) setfsuid(0);
  EXPECT_EQ(std::filesystem::file_size(file_), 0u);
  Set(0x210C, 7);
  Lookup();
  EXPECT_EQ(std::filesystem::file_size(file_), two_records / 2);
}

TEST_F(Pipelines, ADrawLeavesARecordInProgressToTheWarmupAndTakesOverAQueuedOne) {
  DrawStates(5);
  device_.Hold(true);
  StartRun();
  // Five requests come from the first run and four from the warm-up, which leaves its fifth record
  // queued behind them.
  ASSERT_TRUE(WaitUntil([&] { return device_.pipelines_asked == 5 + 4; }));
  {
    const ScopedCvar budget("sarn_native_pipeline_wait_ms", "1");
    DrawStates(5);
  }
  // The four records in progress are left alone although their draws get no pipeline in time; the
  // queued one is compiled for the draw.
  EXPECT_EQ(stats_.new_pipelines, 1u);
  device_.Hold(false);
  EXPECT_EQ(Stages(), "vs none ps");
  // State 4 was taken over by a draw and has the request's shaders, while state 0 was finished by
  // the warm-up from the stored modules.
  Set(0x210C, 0);
  EXPECT_EQ(Stages(), "stored-vs none stored-ps");
  WaitForWarmup("4 of 5");
}

}  // namespace
}  // namespace sarn::native
