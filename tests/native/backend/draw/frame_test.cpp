// The life of a frame: start-up, what is presented, lost draws, queries and reports.
#include <gtest/gtest-spi.h>

#include <cstdlib>
#include <future>
#include <map>
#include <tuple>

#include "native/backend/draw/phase_clock.h"
#include "native/backend/frame/pass_timer.h"
#include "native/packet/draw_data.h"
#include "support/files.h"
#include "tests/native/backend/draw/scene.h"
#include "tests/support/log_lines.h"
#include "tests/support/wait_until.h"

namespace sarn::test {
namespace {

using namespace native;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::SizeIs;
using Result = BackendHarness::QueryResult;

// A hash under which no test installs a shader, so that a draw using it is short of that shader.
constexpr uint64_t kUnknownShader = 0xABCD;

TEST(BackendStart, FailsOnAnUnusableDevice) {
  // Each entry spoils one thing in an otherwise usable device before the backend starts, so that a
  // failed start can be put down to that one defect.
  const std::function<void(SpyDevice&)> defects[] = {
      [](SpyDevice& device) { device.capabilities.descriptorIndexing = false; },
      [](SpyDevice& device) { device.capabilities.bufferDeviceAddress = false; },
      // Vulkan's minimum, and that of many phones.
      [](SpyDevice& device) { device.capabilities.maxBoundDescriptorSets = 4; },
      [](SpyDevice& device) { device.refuse_buffers = true; },
      [](SpyDevice& device) { device.refuse_textures = true; },
      [](SpyDevice& device) { device.refuse_pipelines = true; },
      [](SpyDevice& device) {
        // Of the window's formats, only the blit draws into this one.
        device.refuses_pipeline = [](const rhi::RenderGraphicsPipelineDesc& desc) {
          return desc.renderTargetFormat[0] == rhi::RenderFormat::B8G8R8A8_UNORM;
        };
      }};
  // The last step of a start that succeeds opens the warm-up file.
  const auto warmup_file = [](const BackendHarness& harness) {
    return FileExists(harness.folder() / "shader_cache" / "pipelines.bin");
  };
  // The counterpart to the loop: a sound start does leave the file, so its absence below means
  // something. The temporary harness lives until the call returns, and its folder with it.
  EXPECT_TRUE(warmup_file(BackendHarness()));
  for (const auto& defect : defects) {
    BackendHarness harness({.prepare_device = defect});
    // The difference of the pointers is the index in `defects`, which tells the failing entry.
    EXPECT_FALSE(harness.initialized()) << &defect - defects;
    EXPECT_FALSE(warmup_file(harness)) << &defect - defects;
  }
}

TEST(BackendStart, NamesTheLimitOfDescriptorSets) {
  const LogLines log;
  BackendHarness harness({.prepare_device = [](SpyDevice& device) {
    device.capabilities.maxBoundDescriptorSets = 4;
  }});
  EXPECT_FALSE(harness.initialized());
  EXPECT_THAT(log.Containing("the device binds 4 descriptor sets (maxBoundDescriptorSets), fewer "
                             "than the 5 of the pipeline layout"),
              SizeIs(1));
}

TEST(BackendStart, ClampsTheRenderScale) {
  // 0.3 is raised to 0.5, and 1280 * 0.5 = 640. Both 1.7 and "nan" end at full size.
  const std::pair<const char*, uint32_t> cases[] = {{"0.3", 640}, {"1.7", 1280}, {"nan", 1280}};
  for (const auto& [scale, width] : cases) {
    const LogLines log;
    BackendHarness harness({.cvars = {{"sarn_native_render_scale", scale}}});
    PacketBuilder frame;
    EXPECT_EQ(harness.Show(frame).width, width) << scale;
    // The comparison serves as the count: one line when the scale is 0.5, none otherwise.
    EXPECT_THAT(log.Containing("render scale 0.500"), SizeIs(width == 640));
  }
}

class Frames : public Scene {
 protected:
  // The colour in which a frame shows the square, when it draws it in `color` and, with `loses`,
  // lacks the vertex shader of another draw.
  uint32_t Shown(uint32_t color, bool loses) {
    frame_.FillRect(kSquare, color);
    // DrawRect returns a reference to the command already in the frame, so the hash is changed in
    // place. This draw would cover the whole screen, the sampled pixel included, if it were not
    // lost.
    if (loses) frame_.DrawRect(kScreen).vs_hash = kUnknownShader;
    return Show().At(20, 20);
  }

  // Hands the frame over without asking for a picture and empties the builder for the next one.
  // What depends on the GPU, such as query results, is to be read after Finish.
  void Submit() {
    harness_.Submit(frame_.packet());
    frame_.Restart();
  }

  LogLines log_;
};
SARN_FOR_BOTH_HOSTS(Frames);

TEST_P(Frames, TheLastResolveIntoTheFrontBufferIsPresented) {
  // A width of 0 stands for a frame that presented nothing.
  EXPECT_EQ(harness_.Run(frame_.packet()).width, 0u);

  const game::TextureDesc screen = {.width = 1280, .height = 720};
  for (const uint32_t color : {kRed, kGreen}) {
    frame_.Clear(kClearColor, color);
    frame_.Present(harness_.NewTexture(screen));
  }
  // Blue is resolved to an ordinary texture after the last Present, so green stays the picture on
  // show.
  frame_.Clear(kClearColor, kBlue);
  frame_.Resolve(harness_.NewTexture(screen));
  EXPECT_EQ(harness_.Run(frame_.packet()).RectOf(kGreen), kScreen);

  // A front buffer at address 0 is no picture, and as the last one it decides: nothing is
  // presented.
  frame_.Present(game::TextureTiler(screen).Fetch(0));
  EXPECT_EQ(harness_.Run(frame_.packet()).width, 0u);
}

TEST_P(Frames, AFrameThatLosesDrawsIsHeldForALimitedRun) {
  // Two held frames make a full run. Red is complete and is shown for the next two green frames;
  // the third shows itself, holes and all. The run starts afresh after the complete white frame,
  // which is then held once, so the message appears 2 + 1 = 3 times.
  harness_.SetCvar("sarn_native_hold_max_frames", "2");
  EXPECT_EQ(Shown(kWhite, true), kWhite) << "there is nothing to show in its place";
  EXPECT_EQ(Shown(kRed, false), kRed);
  EXPECT_EQ(Shown(kGreen, true), kRed);
  EXPECT_EQ(Shown(kGreen, true), kRed);
  EXPECT_EQ(Shown(kGreen, true), kGreen);
  EXPECT_EQ(Shown(kBlue, true), kBlue) << "no new run before a complete frame";
  EXPECT_EQ(Shown(kWhite, false), kWhite);
  EXPECT_EQ(Shown(kRed, true), kWhite);
  EXPECT_THAT(log_.Containing("showing the previous frame instead"), SizeIs(3));

  // One held frame of the two is still to spare here, so it is not the limit that makes the last
  // frame show itself. While holding was off no newer copy was kept, and an older one must not
  // come back.
  harness_.SetCvar("sarn_native_hold_lost_frames", "false");
  EXPECT_EQ(Shown(kGreen, true), kGreen);
  harness_.SetCvar("sarn_native_hold_lost_frames", "true");
  EXPECT_EQ(Shown(kBlue, true), kBlue) << "the copy is out of date";
}

// A dump is of what the frame drew, holes and all.
TEST_P(Frames, ADumpedFrameThatLosesDrawsShowsItselfAndNotTheHeldCopy) {
  EXPECT_EQ(Shown(kRed, false), kRed);
  // Asked for before the frame that is to be dumped. Without it the lost draw would make the frame
  // show red, as in the test above.
  harness_.backend().RequestDump();
  EXPECT_EQ(Shown(kGreen, true), kGreen);
  EXPECT_THAT(log_.Containing("showing the previous frame instead"), IsEmpty());
}

TEST_P(Frames, TheHeldCopyIsReplacedWhileEarlierFramesStillUseIt) {
  // Each new size asks for a held copy of another size, and Submit does not wait, so earlier
  // frames may still be using the one replaced. The width is mixed into the colour to tell the
  // frames apart.
  for (const uint32_t width : {64, 128, 64, 256}) {
    frame_.FillRect(kSquare, kBlack | width);
    frame_.Present(harness_.NewTexture({.width = width, .height = 64}));
    Submit();
  }
  // The only draw of this frame is lost, so the picture must come from the held copy, and from the
  // newest: 256 wide, in the colour of the last width.
  frame_.DrawRect(kScreen).vs_hash = kUnknownShader;
  EXPECT_EQ(harness_.Show(frame_, 256, 64).RectOf(kBlack | 256), kSquare);
}

TEST_P(Frames, ADrawWhosePipelineIsCompilingIsLostUntilItIsReady) {
  EXPECT_EQ(Shown(kRed, false), kRed);
  harness_.SetCvar("sarn_native_async_pipelines", "true");
  harness_.SetCvar("sarn_native_pipeline_wait_ms", "0");
  // High enough that the run of held frames cannot end during the wait at the end of the test,
  // however many frames that takes.
  harness_.SetCvar("sarn_native_hold_max_frames", "1000000");
  std::promise<void> gate;
  // Stops each pipeline build until the gate opens, so that the frame surely meets unfinished
  // pipelines. The future is shared because std::function needs a lambda that can be copied, and
  // because more than one build waits on it.
  harness_.device().before_pipeline = [open = gate.get_future().share()](auto&) { open.wait(); };

  frame_.Set(xenos_regs::kModeControl, 4);
  frame_.DrawRect(kSquare);
  EXPECT_EQ(Shown(kGreen, true), kRed);
  gate.set_value();
  // Two draws waited for pipelines and one had no vertex shader. The log line below splits the
  // same three by cause.
  EXPECT_EQ(harness_.stats().skipped, 3u);
  EXPECT_THAT(
      log_.Containing("lost draws: 2 pipelines compiling, 1 vertex / 0 pixel shaders not ready;"
                      " first: pipeline (vs "),
      ElementsAre(HasSubstr(", rt0 000, 4 indices)")));
  // The builds finish in their own time after the gate opens, so frames are repeated until one
  // shows green.
  EXPECT_TRUE(WaitUntil([&] { return Shown(kGreen, false) == kGreen; }));
}

TEST_P(Frames, ADrawWithoutItsPixelShaderStillWritesDepth) {
  frame_.Set(xenos_regs::kDepthControl, 0x16);
  frame_.Set(xenos_regs::kColorMask, 0);
  // Two strips, 16 pixels wide each, write depth 0.25 with colour writes off: one lacks its pixel
  // shader, the other never had one. The red draw at 0.5 then survives from x = 32 on, which shows
  // that both strips wrote depth. Hash 0 asks for no shader and so is not reported as missing.
  frame_.DrawRect({0, 0, 16, 8}, 0.25).ps_hash = kUnknownShader;
  frame_.DrawRect({16, 0, 32, 8}, 0.25).ps_hash = 0;
  frame_.Set(xenos_regs::kColorMask, 0xF);
  frame_.DrawRect({0, 0, 48, 8}, 0.5);
  EXPECT_EQ(Show().RectOf(kRed), (Rect{32, 0, 48, 8}));
  EXPECT_THAT(log_.Containing("0 vertex / 1 pixel shaders not ready; first: ps ("), SizeIs(1));
}

TEST(BackendStart, WithoutTheCompilerAMissingShaderHoldsNoFrame) {
  const LogLines log;
  BackendHarness harness({.cvars = {{"sarn_native_compile", "false"}}});
  // Turned on again after the start, to show that the value at the start is the one that counts:
  // the draw is skipped, but it is not logged as a lost draw for which a frame would be held.
  harness.SetCvar("sarn_native_compile", "true");
  PacketBuilder frame;
  frame.DrawRect(kSquare).vs_hash = kUnknownShader;
  harness.Show(frame);
  EXPECT_EQ(harness.stats().skipped, 1u);
  EXPECT_THAT(log.Containing("lost draws"), IsEmpty());
}

TEST_P(Frames, RunningOutOfMemoryLosesOnlyTheDrawsThatNeedIt) {
  const DrawCommand strip = GuestRect(kSquare), rect = GuestRect({100, 8, 132, 40}, kRectList);
  // Two ordinary frames go first, so that the refusal below strikes a backend that has already
  // drawn.
  Shown(kRed, false);
  Shown(kRed, false);
  // The same draws are refused and then allowed, which shows that a failed allocation is not
  // remembered. All three squares are 32 by 32, so green, drawn twice, covers twice as many pixels
  // as blue.
  for (const bool refuse : {true, false}) {
    harness_.device().refuse_buffers = refuse;
    frame_.SetPixelConstant(0, ColorOf(kGreen));
    frame_.Draw(strip);
    frame_.Draw(rect);
    frame_.FillRect({200, 8, 232, 40}, kBlue);
    const Picture picture = Show();
    EXPECT_EQ(harness_.stats().skipped, refuse ? 2u : 0u);
    EXPECT_EQ(picture.Count(kGreen), refuse ? 0 : 2 * picture.Count(kBlue));
  }
}

TEST_P(Frames, QueriesCountGuestSamplesOnceTheFrameIsComplete) {
  // Ends a query that was never begun, which must give no result. The same goes for the second end
  // of query 9, which must also leave query 1 running.
  frame_.EndQuery(9, 1);
  frame_.BeginQuery(1);
  frame_.DrawRect(kSquare);
  frame_.EndQuery(9, 2);
  frame_.Resolve(harness_.NewTexture({.width = 64, .height = 64}));
  Clear();
  frame_.DrawRect({0, 0, 8, 8});
  // Query 1 has run across a resolve and a clear, and its parts add up: 32 * 32 + 8 * 8 = 1088.
  frame_.EndQuery(1, 7);
  // Query 2 gives no result, because query 3 begins before it has ended. Query 3 covers no draw
  // and reports 0, and query 4 is still open when the frame ends, so it reports nothing.
  frame_.BeginQuery(2);
  frame_.DrawRect(kScreen);
  frame_.BeginQuery(3);
  frame_.EndQuery(3, 4);
  frame_.BeginQuery(4);
  Submit();
  EXPECT_THAT(harness_.query_results, IsEmpty());
  harness_.Finish();
  EXPECT_THAT(harness_.query_results, ElementsAre(Result{1, 7, 32 * 32 + 8 * 8}, Result{3, 4, 0}));
  EXPECT_THAT(harness_.draws_recorded, ElementsAre(1, 2, 3));
}

// The query is ended around each clear and resumed in another of the pool's queries.
TEST_P(Frames, AQueryAroundHundredsOfClearsAddsUpItsPartsWithinThePool) {
  // 600 clears split the query into parts that still fit the pool, and the two draws of 64 samples
  // give 128. With 1100 the pool runs out, and the query gives no result rather than a sum with
  // parts missing.
  for (const auto& [clears, results] :
       {std::pair{600, std::vector{Result{1, 5, 2 * 8 * 8}}}, {1100, std::vector<Result>()}}) {
    frame_.BeginQuery(1);
    frame_.DrawRect({0, 0, 8, 8});
    for (int i = 0; i < clears; ++i) frame_.Clear(kClearColor, kBlack);
    frame_.DrawRect({8, 0, 16, 8});
    frame_.EndQuery(1, 5);
    harness_.query_results.clear();
    harness_.Run(frame_.packet());
    frame_.Restart();
    EXPECT_EQ(harness_.query_results, results) << clears;
  }
}

// Only single-sample targets of 1280 pixels and more are scaled. A four-sample surface that is
// drawn into its single-sample alias of twice the size counts as many samples there.
TEST(BackendQueries, CountGuestSamplesWhateverTheScaleAndSampleCountOfTheTarget) {
  for (const platform::Host host : {platform::Host::kWindows, platform::Host::kAndroid}) {
    const LogLines log;
    BackendHarness harness({.host = host, .cvars = {{"sarn_native_render_scale", "0.75"}}});
    PacketBuilder frame;
    frame.SetShaders(harness.SolidShaders());
    // The number of the query is also its second argument, so each result below names the query
    // twice.
    const auto query = [&](uint32_t query, uint32_t pitch, uint32_t rows, uint32_t msaa,
                           Rect rect) {
      frame.SetSurface(pitch, rows, msaa);
      frame.BeginQuery(query);
      frame.DrawRect(rect);
      frame.EndQuery(query, query);
    };
    // The only surface here that is scaled, apart from the first part of query 6. At 0.75 the
    // square covers 24 * 24 = 576 host samples, which divided by 0.75 * 0.75 are the guest's 1024.
    query(1, 1280, 720, 0, kSquare);
    query(2, 640, 360, 0, kSquare);
    // Four samples a pixel: 4 * 32 * 32 = 4096.
    query(3, 320, 180, 2, kSquare);
    // This draw finds the four-sample picture newer than its own, and copies it over first.
    query(4, 640, 360, 0, {0, 0, 40, 40});
    query(5, 320, 180, 2, kSquare);
    // Parts of one query in passes of two scales.
    frame.SetSurface(1280, 720);
    // Each part has to be converted by the scale of its own pass before they are added: 1024 from
    // the scaled pass and 1024 from the other make 2048.
    frame.BeginQuery(6);
    frame.DrawRect(kSquare);
    frame.SetSurface(640, 360);
    frame.DrawRect(kSquare);
    frame.EndQuery(6, 6);
    harness.Run(frame.packet());
    EXPECT_THAT(
        harness.query_results,
        ElementsAre(Result{1, 1, 32 * 32}, Result{2, 2, 32 * 32}, Result{3, 3, 4 * 32 * 32},
                    Result{4, 4, 40 * 40}, Result{5, 5, 4 * 32 * 32}, Result{6, 6, 2 * 32 * 32}))
        << static_cast<int>(host);
    EXPECT_THAT(log.Containing("msaa redirect: color 000 pitch 320"), SizeIs(1));
  }
}

TEST(BackendQueries, AtMost1024AFrameAndNoneInShadowMode) {
  for (const auto& [mode, published] : {std::pair{"on", 1024}, {"shadow", 0}}) {
    BackendHarness harness({.cvars = {{"sarn_native", mode}}});
    PacketBuilder frame;
    // Six queries more than are published. They cover no draws, as it is the number of results
    // that is tested.
    for (uint32_t query = 1; query <= 1030; ++query) {
      frame.BeginQuery(query);
      frame.EndQuery(query, 1);
    }
    harness.Run(frame.packet());
    EXPECT_THAT(harness.query_results, SizeIs(published));
  }
}

TEST_P(Frames, NotesTellWhatBecameOfEachDraw) {
  harness_.SetCvar("sarn_native_flicker_catch", "true");
  const game::FetchConstant texture = harness_.NewTexture({});
  frame_.SetTexture(5, texture);
  frame_.SetVertexConstant(11, {0, 0, 0, 2.5});
  DrawCommand& rewritten = frame_.Draw(GuestRect(kSquare));
  // Taken before the guest write two lines down. The backend finds another hash when it reads the
  // vertices, and so marks the draw as rewritten.
  rewritten.data_hash = DrawDataHash(rewritten, PhysicalMemory::OfRuntime());
  const uint32_t vertices = rewritten.streams[0].address;
  harness_.guest().Write(vertices, Corners(kScreen));
  frame_.SetColorTarget(0, 0x123, 6);
  DrawCommand& unsupported = frame_.DrawRect(kSquare);
  // A primitive type that is not supported, so the draw is skipped but still gets a note.
  unsupported.primitive = 7;
  unsupported.streams[0].offset = 0x40;
  frame_.SetShaders({0x5A4385B7FE6CD154, 0xF1490AFF1455E54F});  // The game's depth restore.
  frame_.DrawRect(kScreen);
  Submit();

  const std::vector<DrawNote>& notes = harness_.backend().LastNotes();
  ASSERT_THAT(notes, SizeIs(3));
  EXPECT_EQ(notes[0].vb, vertices);
  EXPECT_THAT(notes[0].textures, ElementsAre(texture.words[1] & ~0xFFFu, 0, 0, 0));
  // Constant 11 has four floats, and its last is number 11 * 4 + 3 = 47.
  EXPECT_EQ(notes[0].vs_constants[47], 2.5);
  EXPECT_EQ(notes[0].uploads, 1);
  EXPECT_TRUE(notes[0].rewritten && !notes[0].skipped);
  EXPECT_TRUE(notes[1].skipped && !notes[1].rewritten);
  // The target's note joins the format and the base: 6 << 16 | 0x123 = 0x60123.
  EXPECT_THAT((std::array{notes[0].rt, notes[1].rt, notes[1].ds, notes[1].vb_offset}),
              ElementsAre(0, 0x60123, 0x2D0, 0x40));
  EXPECT_FALSE(notes[2].skipped);
  const FrameStats stats = harness_.stats();
  // The depth restore has a note that is not marked as skipped, yet it counts neither as drawn nor
  // as skipped: three notes, but one draw and one skip.
  EXPECT_THAT((std::array{stats.draws, stats.skipped, stats.read_after_rewrite}),
              ElementsAre(1, 1, 1));
}

TEST_P(Frames, DrawDataRewrittenAfterCaptureIsCountedAndReported) {
  const DrawCommand kept = GuestRect(kSquare);
  const DrawCommand rewritten = GuestRect(kSquare);
  const uint64_t kept_hash = DrawDataHash(kept, PhysicalMemory::OfRuntime());
  const uint64_t rewritten_hash = DrawDataHash(rewritten, PhysicalMemory::OfRuntime());
  const auto draw = [&](const DrawCommand& geometry, uint64_t hash, uint64_t pixel_shader,
                        bool copied) {
    frame_.SetShaders({kUnknownShader, pixel_shader});
    DrawCommand& draw = frame_.Draw(geometry);
    draw.data_hash = hash;
    if (copied) {
      // Replaces the geometry part of the command by a copy in the packet's arena and leaves its
      // shaders and hash alone. The copy is made before the guest write below, so it holds the
      // captured data.
      static_cast<GeometrySnapshot&>(draw) =
          CopyGeometry(draw, PhysicalMemory::OfRuntime(), frame_.packet().arena).value();
    }
  };
  for (int i = 0; i < 2; ++i) draw(kept, kept_hash, kUnknownShader, false);
  // Seven pixel shaders, of which the report names the first six it met.
  for (uint64_t shader = 7; shader >= 1; --shader) draw(rewritten, rewritten_hash, shader, false);
  for (int i = 0; i < 3; ++i) draw(rewritten, rewritten_hash, kUnknownShader, true);
  // A hash of 0 leaves the draw out of the 12 that are checked, 2 + 7 + 3, but it is still one of
  // the 4 drawn from a copy.
  draw(kept, 0, kUnknownShader, true);
  harness_.guest().Write(rewritten.streams[0].address, Corners(kScreen));
  Submit();
  // Of the 10 draws whose data changed, 3 used their copy; the other 7 read the rewritten memory.
  EXPECT_EQ(harness_.stats().read_after_rewrite, 7u);

  // The report covers 300 frames, so 299 empty ones follow. The shaders were met from 7 down to 1,
  // and the first six, 7 to 2, are listed in rising order.
  for (int frame = 1; frame < 300; ++frame) Submit();
  harness_.Finish();
  EXPECT_THAT(log_.Containing("draw data rewritten after capture"),
              ElementsAre("[native] draw data rewritten after capture: 10 of 12 draws, 3 of them "
                          "drawn from the capture copy (4 draws copied; others ps "
                          "0000000000000002 0000000000000003 0000000000000004 0000000000000005 "
                          "0000000000000006 0000000000000007)"));
}

TEST_P(Frames, MultisampledDrawsAreLoggedForTheFramesAsked) {
  harness_.SetCvar("sarn_native_msaa_draws", "2");
  for (int i = 0; i < 3; ++i) {
    frame_.SetSurface(64, 64, 2);
    frame_.DrawRect(kSquare);
    frame_.SetSurface(320, 64);
    frame_.DrawRect(kSquare);
    Submit();
  }
  // Three frames each draw once with four samples and once with one. The cvar asks for two frames,
  // and single-sample draws are not logged, so two lines remain.
  EXPECT_THAT(log_.Containing("MSAADRAW"), SizeIs(2));
  EXPECT_THAT(log_.Containing("prim 6 count 4 target 64x720 msaa 2 fmt 20 colors 1 depth false"),
              SizeIs(2));
}

TEST(BackendReports, GiveAveragesPassReasonsAndGpuTimes) {
  // Needed while the harness is constructed, and removed right after so that later tests in this
  // process do not inherit it.
  setenv("SARN_NATIVE_PASS_STATS", "", 1);
  const LogLines log;
  BackendHarness harness({.cvars = {{"sarn_native_pass_gpu_times", "true"},
                                    {"sarn_native_seqdiag", "1"},
                                    {"sarn_native_hold_lost_frames", "false"}}});
  unsetenv("SARN_NATIVE_PASS_STATS");
  PacketBuilder frame(64, 64);
  frame.SetShaders(harness.SolidShaders());
  frame.Clear(kClearColor, kBlack);
  frame.DrawRect(kSquare);
  frame.DrawRect(kSquare).primitive = kRectList;
  frame.Present(harness.NewTexture({.width = 256, .height = 256}));
  // The loop counts in the packet itself: one packet is submitted 300 times and only its frame
  // number changes. The averages are thus exact, and work kept from an earlier frame, such as the
  // expanded rectangle list, shows up as reuse.
  for (frame.packet().frame = 1; frame.packet().frame <= 300; ++frame.packet().frame) {
    harness.Submit(frame.packet());
  }
  harness.Finish();

  for (const char* line : {
           "PASSDIAG sequence of frame 1:\n  clear\n  [pass: new targets after frame start]\n  2 "
           "draws\n",
           "replay frame 150: 2 drawn, 0 skipped, 0 new pipelines (2 total), 0 texture uploads, 1 "
           "targets",
           "(draws only; 2 draws this frame)",
           "inline 0 KB (1 draws), snapshots 0 KB (0), rebuilt buffers 0 KB (0)",
           "rect lists per frame: 1.0 from the cache, 0.0 expanded (1 sites cached)",
           "PASSDIAG    1.0 per frame: resolve copy",
           "textures per frame: 0 lookups, 1 draws reused the previous block",
           "write watch per frame: 0 textures",
           "GPU by pass kind, ms per frame over 300 frames",
           " ms  targets 64x720 1c fmt 20 (1.0 passes)",
           " ms  frame start (1.0 passes)",
       }) {
    EXPECT_THAT(log.Containing(line), SizeIs(1)) << line;
  }
  // The cvar asks for the sequence of one frame, so the other 299 leave none.
  EXPECT_THAT(log.Containing("PASSDIAG sequence"), SizeIs(1));
  EXPECT_THAT(log.Containing(": 256x256 format 20 descriptor"), SizeIs(2));
  EXPECT_THAT(log.Containing(" ms  end"), IsEmpty());
}

// A frame's stamps fill all but one query of the pool, which then has no room for "end".
TEST(BackendReports, AFrameOfTooManyPassesKeeps1023StampsAndChargesNothingToTheLast) {
  Gpu gpu;
  const ScopedCvar on("sarn_native_pass_gpu_times", "true");
  const LogLines log;
  PassTimer timer(gpu.device());
  for (uint32_t frame = 0; frame < 300; ++frame) {
    gpu.Run([&](rhi::RenderCommandList& list) {
      timer.StartFrame(list, 0);
      for (int pass = 0; pass < 1100; ++pass) timer.PassStamp(list, "pass");
      timer.FinishFrame(list);
    });
    timer.Collect(0);
  }
  // Of the 1023 stamps one is the frame start and 1022 are passes. A pass is timed up to the stamp
  // after it, which the last one lacks, so 1021 are charged.
  EXPECT_THAT(log.Containing(" ms  pass (1021.0 passes)"), SizeIs(1));
  EXPECT_THAT(log.Containing(" ms  frame start (1.0 passes)"), SizeIs(1));
}

// Vulkan forbids timestamps on a queue whose timestampValidBits is 0.
TEST(BackendReports, PassTimesAreLeftOutOnAQueueWithoutTimestamps) {
  Gpu gpu;
  SpyDevice device(gpu.device());
  // Must be cleared before the PassTimer is constructed on this device.
  device.capabilities.timestamps = false;
  const ScopedCvar on("sarn_native_pass_gpu_times", "true");
  const LogLines log;
  PassTimer timer(device);
  for (uint32_t frame = 0; frame < 300; ++frame) {
    gpu.Run([&](rhi::RenderCommandList& list) {
      // The frames alternate between two slots, and Collect below reads the slot just used.
      // StartFrame must leave timing off in both.
      timer.StartFrame(list, frame % 2);
      EXPECT_FALSE(timer.timing());
      timer.PassStamp(list, "pass");
      timer.FinishFrame(list);
    });
    timer.Collect(frame % 2);
  }
  EXPECT_THAT(log.Containing("GPU by pass kind: not timed, the queue has no timestamps"),
              SizeIs(1));
  EXPECT_THAT(log.Containing("GPU by pass kind, ms per frame"), IsEmpty());
}

TEST(BackendReports, APassThatAQueryEndedBeginsAgainForTheReason) {
  setenv("SARN_NATIVE_PASS_STATS", "", 1);
  const LogLines log;
  BackendHarness harness({.cvars = {{"sarn_native_seqdiag", "1"}}});
  unsetenv("SARN_NATIVE_PASS_STATS");
  PacketBuilder frame(64, 64);
  frame.SetShaders(harness.SolidShaders());
  // Without a pass to end, a query leaves the reason as it was.
  frame.BeginQuery(2);
  frame.EndQuery(2, 1);
  frame.DrawRect(kSquare);
  // Here a pass is open. Both the begin and the end of the query close it, so each of the two
  // draws that follow starts a pass again with the query as its reason.
  frame.BeginQuery(1);
  frame.DrawRect(kSquare);
  frame.EndQuery(1, 1);
  frame.DrawRect(kSquare);
  frame.packet().frame = 1;
  harness.Run(frame.packet());
  EXPECT_THAT(log.Containing("PASSDIAG sequence of frame 1:\n  [pass: new targets after frame "
                             "start]\n  1 draws\n  [pass: RESTART after occlusion query]\n  1 "
                             "draws\n  [pass: RESTART after occlusion query]\n  1 draws\n"),
              SizeIs(1));
}

// One frame in eight is timed, and in it one draw in four, which counts for all 32 draws. Each
// draw here lasts at least a millisecond by the clock, and the timed one no longer than the whole
// of it, first call to last.
TEST(PhaseClock, ATimedDrawCountsForTheDrawsAndFramesThatAreNot) {
  using Clock = std::chrono::steady_clock;
  using Milliseconds = std::chrono::duration<double, std::milli>;
  constexpr Milliseconds kDraw{1};
  PhaseClock clock;
  double total_ms = 0;
  Milliseconds timed_draw{};
  // Frame 8 is a multiple of eight and is timed; frame 9 is not and must add nothing.
  for (const uint64_t guest_frame : {8, 9}) {
    clock.StartFrame(guest_frame);
    for (int draw = 0; draw < 4; ++draw) {
      // Taken before StartDraw, and the duration is read after Mark, so it encloses what the clock
      // measures. `started` is taken after StartDraw, so the millisecond of waiting lies inside.
      // This bounds the total from both sides: 8 frames * 4 draws = 32 times each.
      const Clock::time_point before = Clock::now();
      clock.StartDraw();
      const Clock::time_point started = Clock::now();
      while (Clock::now() - started < kDraw) {
      }
      clock.Mark(total_ms);
      if (guest_frame == 8 && draw == 0) timed_draw = Clock::now() - before;
    }
  }
  EXPECT_GE(total_ms, 32 * kDraw.count());
  EXPECT_LE(total_ms, 32 * timed_draw.count());
}

// With the geometry shader or without.
BackendHarness::Options RectListsDrawnBy(const char* use_shader,
                                         platform::Host host = platform::Host::kWindows) {
  return {.host = host,
          .cvars = {{"sarn_native_rect_gs", use_shader}},
          .prepare_device = [](SpyDevice& device) {
            device.capabilities.maxGeometryInputComponents = 128;
          }};
}

// The software driver admits to fewer geometry-shader inputs than this shader has, yet runs it.
// The validation layer may say so, and nothing else.
Picture ShowRectLists(BackendHarness& harness, PacketBuilder& frame) {
  // Collects the failures raised on this thread while the frame is shown, so that they can be
  // judged by their text.
  testing::TestPartResultArray complaints;
  Picture picture;
  {
    // Lives in a block of its own: it must be gone before the checks below, or their failures
    // would be caught as well.
    const testing::ScopedFakeTestPartResultReporter intercept(&complaints);
    picture = harness.Show(frame);
  }
  for (int i = 0; i < complaints.size(); ++i) {
    EXPECT_THAT(complaints.GetTestPartResult(i).message(), HasSubstr("maxGeometryInputComponents"));
  }
  return picture;
}

TEST(RectListShader, CompletesRectanglesLikeTheCpu) {
  std::vector<Picture> pictures;
  for (const char* use_shader : {"true", "false"}) {
    const LogLines log;
    BackendHarness harness(RectListsDrawnBy(use_shader));
    // The number of pictures so far is also the number of messages expected: 0 in the first round,
    // with the shader, and 1 in the second, on the CPU.
    EXPECT_EQ(log.Containing("rect lists expanded on the CPU").size(), pictures.size());
    PacketBuilder frame;
    frame.SetShaders(
        harness.Install("oPos = iPosition0; oTexCoord15 = iTexCoord0; oColor1 = iTexCoord0;",
                        "oC0 = float4(iTexCoord15.x > 0.5, iColor1.y > 0.5, 1, 1);"));
    frame.Clear(kClearColor, kBlack);
    // Three of the rectangle's four vertices are drawn, beginning at the first or the second, so a
    // different corner has to be completed each time.
    for (const uint32_t start : {0, 1}) {
      DrawCommand& draw = frame.DrawRect(start ? Rect{100, 8, 132, 40} : kSquare);
      draw.primitive = kRectList;
      draw.start = start;
      draw.count = 3;
    }
    pictures.push_back(ShowRectLists(harness, frame));
  }
  EXPECT_EQ(pictures[0].Count(kWhite), 2u * 16 * 16);
  EXPECT_EQ(pictures[0], pictures[1]);
}

TEST(RectListShader, GivesAShaderThatFetchesForItselfTheGuestsVertexNumbers) {
  constexpr Rect kFirst = {16, 8, 48, 40}, kSecond = {64, 8, 96, 40};
  for (const auto& [use_shader, host] : {std::pair{"true", platform::Host::kWindows},
                                         {"false", platform::Host::kWindows},
                                         {"false", platform::Host::kAndroid}}) {
    BackendHarness harness(RectListsDrawnBy(use_shader, host));
    PacketBuilder frame;
    frame.SetShaders(
        harness.Install("r0 = vfetchIndirect(kColor0, iVertexId); oPos = iPosition0; oColor0 = r0;",
                        "oC0 = iColor0;"));
    frame.Clear(kClearColor, kBlack);
    // Four vertices that the draw passes over, then three corners of each square.
    std::vector<uint8_t> positions(10 * 8), colors(10 * 4);
    game::VertexPacker position(positions.data()), color(colors.data());
    // Red, and all at one point. If the shader were given numbers counted from 0 instead of from
    // `start`, it would fetch these, and the squares would be missing or in the wrong colour.
    for (int i = 0; i < 4; ++i) {
      position.Put(Type::kFloat2, 0, 0);
      color.Put(Type::kUByte4N, 1, 0, 0, 1);
    }
    for (const auto& [rect, rgb] : {std::pair{kFirst, Float4{0, 1, 0}}, {kSecond, {0, 0, 1}}}) {
      for (const auto& [x, y] :
           {std::pair{rect.x1, rect.y1}, {rect.x2, rect.y1}, {rect.x1, rect.y2}}) {
        const Float4 clip = frame.Clip(x, y);
        position.Put(Type::kFloat2, clip[0], clip[1]);
        color.Put(Type::kUByte4N, rgb[0], rgb[1], rgb[2], 1);
      }
    }
    DrawCommand draw;
    Declare(draw, {{0, 0, Type::kFloat2, Usage::kPosition}, {1, 0, Type::kUByte4N, Usage::kColor}});
    draw.primitive = kRectList;
    draw.start = 4;
    draw.count = 6;
    // Ten vertices of 8 bytes and ten of 4. VertexPacker writes big-endian words, which endian
    // mode 2 describes as they are.
    draw.streams[0] = {harness.guest().Store(positions), 80, 0, 8, 2};
    draw.streams[1] = {harness.guest().Store(colors), 40, 0, 4, 2};
    frame.Draw(draw);
    const Picture picture = ShowRectLists(harness, frame);
    EXPECT_EQ(picture.RectOf(kGreen), kFirst) << use_shader << static_cast<int>(host);
    EXPECT_EQ(picture.RectOf(kBlue), kSecond) << use_shader << static_cast<int>(host);
  }
}

// The bytes of big-endian words as a stream in this endian mode holds them, which the fetch swaps
// back into the same words.
std::vector<uint8_t> InEndianMode(const std::vector<uint8_t>& big_endian, uint32_t endian) {
  // Says which byte of a word each place takes. Mode 0 makes 44 33 22 11 of 11 22 33 44, mode 1
  // makes 33 44 11 22, mode 2 changes nothing and mode 3 makes 22 11 44 33. Each order undoes
  // itself, so the table serves both directions.
  constexpr uint8_t kFrom[4][4] = {{3, 2, 1, 0}, {2, 3, 0, 1}, {0, 1, 2, 3}, {1, 0, 3, 2}};
  std::vector<uint8_t> bytes(big_endian.size());
  // Works within words of four bytes, so the size must be a multiple of four; otherwise the last
  // word would be read past its end.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = big_endian[i / 4 * 4 + kFrom[endian][i % 4]];
  return bytes;
}

// The fourth corner is B + C - A in each type and endian mode: the whole square is drawn, and the
// colours are those of a plane. Red and green in every corner tell each endian mode from the
// others.
TEST(RectListShader, GivesAShaderThatFetchesForItselfTheFourthCornerOppositeTheFirst) {
  const Type kColorTypes[] = {Type::kUByte4N, Type::kColor,  Type::kHalf2, Type::kHalf4,
                              Type::kFloat2,  Type::kFloat3, Type::kFloat4};
  const std::pair<const char*, platform::Host> paths[] = {{"true", platform::Host::kWindows},
                                                          {"false", platform::Host::kWindows},
                                                          {"false", platform::Host::kAndroid}};
  // Red and green of A, B and C; D is (1, 0.75).
  constexpr std::array<float, 2> kA = {0.25f, 0.5f}, kB = {0.75f, 0.25f}, kC = {0.5f, 1};
  // The centre of the far corner's pixel, as a fraction of the way from A to B and from A to C.
  constexpr float kFar = 1 - 0.5f / 32;
  // The hosts draw at their own scales.
  std::map<std::tuple<Type, uint32_t, platform::Host>, Picture> pictures;
  for (const auto& [use_shader, host] : paths) {
    BackendHarness harness(RectListsDrawnBy(use_shader, host));
    const Shaders fetching = harness.Install(
        "r0 = vfetchIndirect(kPosition0, iVertexId); r1 = vfetchIndirect(kColor0, iVertexId);"
        " oPos = float4(r0.xy, 0, 1); oColor0 = r1;",
        "oC0 = iColor0;");
    for (const Type color_type : kColorTypes) {
      for (uint32_t endian = 0; endian < 4; ++endian) {
        SCOPED_TRACE(testing::Message()
                     << use_shader << " " << static_cast<int>(host) << " " << std::hex
                     << static_cast<uint32_t>(color_type) << " " << endian);
        PacketBuilder frame;
        frame.SetShaders(fetching);
        // The square itself has no blue, so any blue found inside it later is a hole where the
        // fourth corner is missing.
        frame.Clear(kClearColor, kBlue);
        const uint32_t color_bytes = game::VertexPacker::SizeOf(color_type);
        std::vector<uint8_t> positions(3 * 8), colors(3 * color_bytes);
        game::VertexPacker position(positions.data()), color(colors.data());
        for (const auto& [x, y, rg] : {std::tuple{kSquare.x1, kSquare.y1, kA},
                                       {kSquare.x2, kSquare.y1, kB},
                                       {kSquare.x1, kSquare.y2, kC}}) {
          const Float4 clip = frame.Clip(x, y);
          position.Put(Type::kFloat2, clip[0], clip[1]);
          color.Put(color_type, rg[0], rg[1], 0, 1);
        }
        DrawCommand draw;
        Declare(draw, {{0, 0, Type::kFloat2, Usage::kPosition}, {1, 0, color_type, Usage::kColor}});
        draw.primitive = kRectList;
        draw.count = 3;
        draw.streams[0] = {harness.guest().Store(InEndianMode(positions, endian)), 24, 0, 8,
                           endian};
        draw.streams[1] = {harness.guest().Store(InEndianMode(colors, endian)),
                           static_cast<uint32_t>(colors.size()), 0, color_bytes, endian};
        frame.Draw(draw);
        const Picture picture = ShowRectLists(harness, frame);

        size_t blue = 0;
        for (int32_t y = kSquare.y1; y < kSquare.y2; ++y) {
          for (int32_t x = kSquare.x1; x < kSquare.x2; ++x) blue += (picture.At(x, y) & 0xFF) != 0;
        }
        EXPECT_EQ(blue, 0u);
        const uint32_t far = picture.At(kSquare.x2 - 1, kSquare.y2 - 1);
        for (const auto& [shift, i] : {std::pair{16, 0}, {8, 1}}) {
          // Follows the plane from A along both edges. Red is 0.25 + 0.984 * 0.5 + 0.984 * 0.25 =
          // 0.988, about 252 of 255; green is 0.5 - 0.984 * 0.25 + 0.984 * 0.5 = 0.746, about 190.
          // The margin of 12 leaves room for the rounding of the narrower types.
          const float expected = kA[i] + kFar * (kB[i] - kA[i]) + kFar * (kC[i] - kA[i]);
          EXPECT_NEAR(far >> shift & 0xFF, expected * 255, 12) << std::hex << far;
        }
        // Keeps the first picture for a type, mode and host and leaves it in place when the key
        // comes again. On Windows the second path, without the geometry shader, is compared with
        // the first pixel by pixel; Android has a single path, so nothing is compared there.
        const auto [drawn, first] = pictures.try_emplace({color_type, endian, host}, picture);
        if (!first) {
          EXPECT_EQ(picture, drawn->second);
        }
      }
    }
  }
}

}  // namespace
}  // namespace sarn::test
