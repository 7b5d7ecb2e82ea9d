/*
 * Each test records draws, clears and resolves into one frame, runs it through the backend
 * harness, and judges the picture by the rectangle or count of each colour. The frame starts over
 * once it has run, while the surfaces behind it live on, so many tests rely on what an earlier
 * frame left there. Where a picture cannot show the difference, the tests read log lines, texture
 * counts, render pass counts or a transcript of device calls. The first group covers how surfaces
 * are identified, grown, aliased and reused, and the second covers how clears are cut and which
 * targets they reach.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "render_interface/switches.h"
#include "tests/native/backend/deferred/transcript_list.h"
#include "tests/native/backend/targets/resource_scene.h"

namespace sarn::test {
namespace {

using namespace native::xenos_regs;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::SizeIs;

// The two values share no bits, so they can be joined into a single kDepthControl word when a test
// needs both.
constexpr uint32_t kDepthTestLess = 0x2 | 1 << 4;
constexpr uint32_t kStencilTestEqual = 0x1 | 2 << 8;

class Targets : public ResourceScene {
 protected:
  Picture ShowScreen() { return Show(1280, 720); }

  // Records an ordinary clear first and then narrows it by filling in its rectangles. The copy
  // does not check the room in the command's array, so the list must fit it.
  void ClearRects(uint32_t flags, uint32_t argb, std::initializer_list<Rect> rects, float depth = 1,
                  uint32_t stencil = 0) {
    native::ClearCommand& clear = frame_.Clear(flags, argb, depth, stencil);
    std::ranges::copy(rects, clear.rects.begin());
    clear.rect_count = rects.size();
  }

  // The counter is global, so it is zeroed just before the frame runs. Finish also restarts the
  // frame, which lets a test call this repeatedly and count only what it recorded since.
  uint32_t CountPasses() {
    rhi::g_statRenderPasses = 0;
    Finish();
    return rhi::g_statRenderPasses;
  }
};
SARN_FOR_BOTH_HOSTS(Targets);

TEST_P(Targets, SurfacesAreToldApartByBaseAndPitchButNotByGamma) {
  UseSmallSurface();
  frame_.FillRect(kSquare, kRed);
  frame_.SetColorTarget(0, 0x100);
  frame_.FillRect(kSquare, kGreen);
  frame_.SetColorTarget(0, 0);
  frame_.SetSurface(128, 64);
  frame_.FillRect(kSquare, kBlue);

  // Back at base 0 and pitch 64, with only the format changed to gamma. The red square must still
  // be there, and the 4096 - 1024 = 3072 other pixels must be untouched by the green and blue
  // draws.
  UseSmallSurface();
  frame_.SetColorTarget(0, 0, kTargetGamma);
  const Picture picture = Show();
  EXPECT_EQ(picture.RectOf(kRed), kSquare);
  EXPECT_EQ(picture.Count(0), 64u * 64 - 32 * 32);
}

TEST_P(Targets, GrowingKeepsColourDepthAndPendingClears) {
  frame_.Clear(kClearColor | kClearDepth, kBlack, 1);
  // Depth becomes 0 inside the square and stays 1 around it, which gives the later depth test
  // something to reveal after the surface has grown.
  ClearRects(kClearDepth, 0, {kSquare}, 0);
  frame_.FillRect({100, 700, 200, 720}, kRed);
  // The yellow clear that goes with this resolve has not been drawn over when the surface grows,
  // so it must survive the move to the larger target.
  Place(frame_.Resolve(harness_.NewTexture({.width = 40, .height = 40}), kResolveClearsColor),
        {400, 0, 440, 40}, 0, 0)
      .clear_color = ColorOf(kYellow);

  frame_.SetSurface(1280, 900);
  frame_.FillRect({0, 800, 100, 900}, kGreen);
  frame_.Set(kDepthControl, kDepthTestLess);
  // At depth 0.5 the test fails where the square holds 0 and passes where the rest holds 1. The
  // square ends at x = 48, so only columns 48 to 64 turn blue. Lost depth would change that width.
  frame_.FillRect({16, 8, 64, 40}, kBlue, 0.5f);
  const Picture picture = Show(1280, 900);
  EXPECT_EQ(picture.RectOf(kRed), (Rect{100, 700, 200, 720}));
  EXPECT_EQ(picture.RectOf(kYellow), (Rect{400, 0, 440, 40}));
  EXPECT_EQ(picture.RectOf(kGreen), (Rect{0, 800, 100, 900}));
  EXPECT_EQ(picture.RectOf(kBlue), (Rect{48, 8, 64, 40}));
  EXPECT_THAT(log_.Containing("pitch 1280 grows 721 -> 901 rows"), SizeIs(2));
}

TEST_P(Targets, ARequestAboveTheTallestTargetIsServedByIt) {
  UseSmallSurface();
  const game::FetchConstant tall = harness_.NewTexture({.width = 32, .height = 5000});
  frame_.Resolve(tall);
  Finish();
  // The first frame may create whatever the tall resolve needs. From here on the count must stand
  // still, or the request would be judged too large for its target and remade every time.
  const uint32_t made = harness_.device().textures_made;
  frame_.Resolve(tall);
  frame_.Resolve(tall);
  Finish();
  EXPECT_EQ(harness_.device().textures_made, made);
}

TEST_P(Targets, PassesBeginOnlyWhenTheyMust) {
  UseSmallSurface();
  const game::FetchConstant texture = harness_.NewTexture({.width = 64, .height = 64});
  frame_.Set(kDepthControl, kDepthTestLess);
  frame_.Clear(kClearColor | kClearDepth, kBlack);
  frame_.FillRect(kSquare, kRed);
  // A depth clear between two draws must not split the pass, so this whole frame is expected to
  // take one.
  frame_.Clear(kClearDepth, 0);
  frame_.FillRect(kSquare, kRed);
  EXPECT_EQ(CountPasses(), 1u);

  // Draw, resolve and draw make three passes when the resolve's clear is held back and joined to
  // the second draw. Without deferral the clear costs a fourth.
  for (const auto& [deferred, passes] : {std::pair("true", 3u), std::pair("false", 4u)}) {
    harness_.SetCvar("sarn_native_defer_clears", deferred);
    frame_.FillRect(kSquare, kRed);
    frame_.Resolve(texture, kResolveClearsColor);
    frame_.FillRect(kSquare, kRed);
    EXPECT_EQ(CountPasses(), passes);
  }
}

TEST_P(Targets, EachFrameInFlightCanHaveItsOwn) {
  UseSmallSurface();
  harness_.SetCvar("sarn_native_slot_targets", "true");
  for (const uint32_t color : {kRed, kGreen}) {
    frame_.FillRect(kSquare, color);
    Show();
  }
  // Nothing is drawn in these last two frames. They show what each slot's own target kept, so red
  // and green come back in turn; a shared target would show green twice.
  EXPECT_EQ(Show().RectOf(kRed), kSquare);
  EXPECT_EQ(Show().RectOf(kGreen), kSquare);
}

TEST_P(Targets, AFourSampleSurfaceReadAsItsSingleSampleAliasKeepsItsPicture) {
  const auto draw_4x = [&](uint32_t color) {
    frame_.SetSurface(320, 180, 2);
    frame_.Clear(kClearColor | kClearDepth, kBlack);
    frame_.FillRect(kSquare, color);
    ClearRects(kClearColor, kYellow, {{100, 100, 110, 120}});
    frame_.SetSurface(640, 360);
    // Clearing only depth on the alias must not discard the colour picture it takes over from the
    // four-sample surface.
    frame_.Clear(kClearDepth, 0);
    frame_.FillRect({300, 0, 340, 40}, kBlue);
  };
  // A clear that is still pending is older than the four-sample picture.
  frame_.SetSurface(640, 360);
  frame_.Resolve(harness_.NewTexture({.width = 640, .height = 360}), kResolveClearsColor);

  for (const uint32_t color : {kRed, kGreen}) {
    draw_4x(color);
    const Picture picture = Show(640, 360);
    // Two samples across and two down become separate pixels in the alias, so coordinates double:
    // the square {16, 8, 48, 40} reads as {32, 16, 96, 80}. The blue rectangle was drawn at pitch
    // 640 and keeps its numbers.
    EXPECT_EQ(picture.RectOf(color), (Rect{32, 16, 96, 80}));
    EXPECT_EQ(picture.RectOf(kYellow), (Rect{200, 200, 220, 240}));
    EXPECT_EQ(picture.RectOf(kBlue), (Rect{300, 0, 340, 40}));
  }
  // The loop runs two aliased frames, yet the message may appear only once.
  EXPECT_THAT(log_.Containing("msaa alias: surface 000 pitch 640"), SizeIs(1));
  EXPECT_THAT(log_.Containing("msaa redirect"),
              ElementsAre(HasSubstr("color 000 pitch 320"), HasSubstr("depth 2D0 pitch 320")));
}

TEST_P(Targets, TheBottomOfASplitSurfaceComesFromTheSurfaceThatSharesItsTiles) {
  constexpr int32_t kSplit = 512;
  // A tile covers 80 by 16 pixels here, so 1280 pixels take 16 tiles and 512 rows take 32 rows of
  // tiles. The second surface therefore starts at tile 512, where row 512 of the first one lies.
  constexpr uint32_t kBottomTiles = 1280 / 80 * (kSplit / 16);
  const game::FetchConstant first = harness_.NewTexture({.width = 1280, .height = 720});
  const game::FetchConstant second = harness_.NewTexture({.width = 1280, .height = 720});
  frame_.Clear(kClearColor, kRed);
  Place(frame_.Resolve(first), {0, kSplit, 1280, 720}, 0, kSplit);
  frame_.SetColorTarget(0, kBottomTiles);
  frame_.Clear(kClearColor, kGreen);
  Place(frame_.Resolve(second), {0, 0, 1280, kSplit}, 0, 0);

  // Selecting base 0 again must bring in the green rows from 512 down. The blue and white
  // rectangles come afterwards and have to end up on top.
  frame_.SetColorTarget(0, 0);
  frame_.FillRect({0, 700, 1280, 720}, kBlue);
  frame_.FillRect({0, 0, 1280, 20}, kWhite);
  const Picture picture = ShowScreen();
  EXPECT_EQ(picture.RectOf(kRed), (Rect{0, 20, 1280, kSplit}));
  EXPECT_EQ(picture.RectOf(kGreen), (Rect{0, kSplit, 1280, 700}));
  EXPECT_EQ(picture.RectOf(kBlue), (Rect{0, 700, 1280, 720}));
}

// The copy runs when the surface is first selected in the frame, and draws after it stay.
TEST_P(Targets, TheBottomOfASplitSurfaceIsCopiedOnceAFrame) {
  constexpr int32_t kSplit = 512;
  constexpr uint32_t kBottomTiles = 1280 / 80 * (kSplit / 16);
  frame_.Clear(kClearColor, kRed);
  Place(frame_.Resolve(harness_.NewTexture({.width = 1280, .height = 720})), {0, kSplit, 1280, 720},
        0, kSplit);
  frame_.SetColorTarget(0, kBottomTiles);
  frame_.Clear(kClearColor, kGreen);
  Place(frame_.Resolve(harness_.NewTexture({.width = 1280, .height = 720})), {0, 0, 1280, kSplit},
        0, 0);
  frame_.SetColorTarget(0, 0);
  frame_.FillRect({0, 700, 1280, 720}, kBlue);
  // Away and back: the surface is selected again.
  frame_.SetColorTarget(0, kBottomTiles);
  // This draw gives the lower surface new content before the return to base 0. A second copy would
  // also bring its green rows 188 to 208 over the blue at 700 to 720.
  frame_.FillRect({0, 0, 16, 16}, kWhite);
  frame_.SetColorTarget(0, 0);
  frame_.FillRect({0, 0, 1280, 20}, kWhite);
  const Picture picture = ShowScreen();
  EXPECT_EQ(picture.RectOf(kGreen), (Rect{0, kSplit, 1280, 700}));
  EXPECT_EQ(picture.RectOf(kBlue), (Rect{0, 700, 1280, 720}));
  EXPECT_THAT(log_.Containing("tile alias: surface 000 rows 512-"), SizeIs(1));
}

TEST_P(Targets, SampleCountsAndShadingRatesReachTheDevice) {
  // The software driver has neither two samples nor shading rates: the frame is only written down.
  std::vector<uint32_t> sample_counts;
  // Notes the sample count that was asked for, then lowers it to 1 so that the driver can create
  // the texture.
  harness_.device().before_texture = [&](rhi::RenderTextureDesc& desc) {
    sample_counts.push_back(std::exchange(desc.multisampling.sampleCount, 1));
  };
  const auto rates_of = [&](const char* coarseness, uint32_t pitch, uint32_t msaa, uint32_t flags) {
    harness_.SetCvar("sarn_native_coarse_shading", coarseness);
    frame_.Restart();
    frame_.SetSurface(pitch, 64, msaa);
    frame_.Clear(flags, kBlack);
    TranscriptList list;
    uint32_t descriptor = 0;
    harness_.backend().BeginFrame(0);
    harness_.backend().Execute(frame_.packet(), &list, &descriptor);
    harness_.backend().EndFrame(0);
    std::vector<std::pair<int, int>> rates;
    const std::string name = "setFragmentShadingRate";
    for (const std::string& call : list.calls) {
      // The transcript keeps arguments as raw bytes straight after the call's name. Each takes
      // four bytes, so offsets 0 and 4 give the low bytes of the first two, enough for values this
      // small.
      if (call.starts_with(name)) rates.emplace_back(call[name.size()], call[name.size() + 4]);
    }
    return rates;
  };
  constexpr uint32_t kBoth = kClearColor | kClearDepth;
  EXPECT_THAT(rates_of("1", 640, 1, kBoth), ElementsAre(std::pair(2, 1)));
  EXPECT_THAT(rates_of("7", 640, 3, kBoth), ElementsAre(std::pair(2, 2)));
  EXPECT_THAT(rates_of("2", 640, 0, kClearColor), SizeIs(0));
  EXPECT_THAT(rates_of("0", 640, 0, kBoth), SizeIs(0));
  // The four calls so far use seven targets, colour and depth three times and colour alone once.
  // Only four textures may be made for them, so targets must carry over between calls.
  EXPECT_THAT(sample_counts, ElementsAre(2, 2, 1, 1));
  EXPECT_THAT(rates_of("2", 639, 0, kBoth), SizeIs(0));
}

TEST_P(Targets, WorkOnATextureThatTheDeviceRefusesIsSkipped) {
  const game::FetchConstant texture = harness_.NewTexture({.width = 64, .height = 64});
  UseSmallSurface();
  frame_.FillRect(kSquare, kRed);
  // Showing the picture once creates the targets and everything needed to present them, so the
  // last Show still works while new textures are refused.
  Show();

  harness_.device().refuse_textures = true;
  DrawTexture(harness_.NewTexture({.width = 4, .height = 4}), {0, 0, 8, 8});
  // When a resolve is skipped its clear must be skipped too, or the red square would be gone at
  // the end.
  frame_.Resolve(texture, kResolveClearsColor);
  frame_.Resolve(texture, kResolveDepth);
  // The taller surface needs a target that cannot be made. The blue work must be dropped and not
  // land in the existing small target.
  frame_.SetSurface(64, 1000);
  frame_.Clear(kClearColor, kBlue);
  frame_.FillRect(kSquare, kBlue);
  UseSmallSurface();
  EXPECT_EQ(Show().RectOf(kRed), kSquare);
  EXPECT_EQ(harness_.stats().skipped, 1u);
}

using Clears = Targets;
SARN_FOR_BOTH_HOSTS(Clears);

TEST_P(Clears, RectanglesAreCutToTheScissorAndTheTargetAndScaled) {
  const auto clear_and_show = [&] {
    frame_.SetScissor({});
    frame_.Clear(kClearColor, kBlack);
    frame_.SetScissor({40, 40, 800, 600});
    frame_.Clear(kClearColor, kWhite);
    // The first rectangle is cut to the scissor and becomes {40, 40, 640, 360}. The second has no
    // height and the third is inverted, so neither may clear anything.
    ClearRects(kClearColor, kRed, {{-100, -100, 640, 360}, {INT32_MIN, 9, 5, 9}, {90, 90, 80, 80}});
    ClearRects(kClearColor, kGreen, {{1000, 400, INT32_MAX, INT32_MAX}});
    return ShowScreen();
  };
  Picture picture = clear_and_show();
  EXPECT_EQ(picture.width, GetParam() == platform::Host::kAndroid ? 960u : 1280u);
  EXPECT_EQ(picture.RectOf(kRed), (Rect{40, 40, 640, 360}));
  EXPECT_EQ(picture.Count(kGreen), 0u);
  // On the narrower host four pixels shrink to three, so the samples on either side of the
  // scissor's edge at 800 sit on multiples of four.
  EXPECT_EQ(picture.At(796, 596), kWhite);
  EXPECT_EQ(picture.At(800, 596), kBlack);

  harness_.SetCvar("sarn_native_scissor", "false");
  picture = clear_and_show();
  EXPECT_EQ(picture.RectOf(kRed), (Rect{0, 0, 640, 360}));
  // With the scissor ignored, the target itself is the limit, and the INT32_MAX corner must come
  // down to {1280, 720} without overflowing when scaled.
  EXPECT_EQ(picture.RectOf(kGreen), (Rect{1000, 400, 1280, 720}));
  EXPECT_EQ(picture.Count(kBlack), 0u);
}

TEST_P(Clears, OnlyTheNamedTargetsDepthOrStencilChange) {
  UseSmallSurface();
  frame_.SetColorTarget(1, 0x100, kTargetHalf4);
  frame_.Clear(kClearColor | kClearDepth | kClearStencil, kBlack, 0, 1);
  frame_.Clear(0x2, kGreen);
  // Stencil 9 is passed but not named in the flags, so it must not be written. The next clear does
  // the reverse with a NAN depth, which would fail the depth test if it were stored.
  ClearRects(kClearDepth, kWhite, {{0, 0, 40, 64}}, 7, 9);
  ClearRects(kClearStencil, kWhite, {{20, 0, 64, 64}}, NAN, 0x305);

  frame_.Set(kColorMask, 0xF);
  frame_.Set(kStencilRefMask, 0xFF05);
  // Red needs the new depth, found left of x = 40, and stencil 5, the low byte of 0x305, found
  // from x = 20. Only columns 20 to 40 have both, leaving 44 columns black.
  frame_.Set(kDepthControl, kDepthTestLess | kStencilTestEqual);
  frame_.FillRect({0, 0, 64, 64}, kRed, 0.5f);
  const Picture picture = Show();
  EXPECT_EQ(picture.RectOf(kRed), (Rect{20, 0, 40, 64}));
  EXPECT_EQ(picture.Count(kBlack), 44u * 64);

  frame_.SetColorTarget(0, 0x100, kTargetHalf4);
  EXPECT_EQ(Show().Count(kGreen), 64u * 64);
}

TEST_P(Clears, ReachTheSameTilesInOtherFormats) {
  UseSmallSurface();
  frame_.SetColorTarget(0, 0, kTargetHalf4);
  frame_.Clear(kClearColor, kBlue);
  frame_.SetColorTarget(0, 0);
  ClearRects(kClearColor, kRed, {kSquare});
  // The wider pitch makes this another surface although the base is the same, so green must not
  // reach the pitch 64 picture. The red rectangle must, despite the change of format.
  frame_.SetSurface(128, 64);
  frame_.Clear(kClearColor, kGreen);

  UseSmallSurface();
  frame_.SetColorTarget(0, 0, kTargetHalf4);
  const Picture picture = Show();
  EXPECT_EQ(picture.RectOf(kRed), kSquare);
  EXPECT_EQ(picture.At(0, 0), kBlue);
}

TEST(GBufferAlpha, TheListedSurfacesGetAlphaOneWhenTheGBufferIsCleared) {
  const std::pair<const char*, std::array<uint32_t, 3>> kCases[] = {
      {"60,610", {kBlack, 0, kBlack}}, {"none", {0, 0, 0}}, {nullptr, {0, kBlack, 0}}};
  constexpr uint32_t kBases[] = {0x60, 0x600, 0x610};
  for (const auto& [list, expected] : kCases) {
    // Set before the harness is built, and a new harness is built for each case, so no case
    // inherits a list or a picture from another. The case without a list comes last and leaves the
    // variable unset.
    list ? setenv("SARN_NATIVE_GBUF_ALPHA1", list, 1) : unsetenv("SARN_NATIVE_GBUF_ALPHA1");
    BackendHarness harness;
    PacketBuilder frame(64, 64);
    // Base 0x180 is cleared last because its clear is what gives the listed surfaces their alpha;
    // they must already have been used by then.
    for (const uint32_t base : {kBases[0], kBases[1], kBases[2], 0x180u}) {
      frame.SetColorTarget(0, base);
      frame.Clear(kClearColor, 0);
    }
    for (size_t i = 0; i < 3; ++i) {
      frame.SetColorTarget(0, kBases[i]);
      EXPECT_EQ(harness.Show(frame, 64, 64).At(5, 5), expected[i]) << kBases[i];
    }
  }
}

TEST_P(Clears, TheGBufferRuleHoldsWhileColourWritesAreMasked) {
  UseSmallSurface();
  frame_.SetColorTarget(0, 0x600);
  frame_.Clear(kClearColor, kRed);
  frame_.SetColorTarget(0, 0x180);
  frame_.Set(kColorMask, 0);
  frame_.Clear(kClearColor | kClearDepth, kBlue);
  frame_.SetColorTarget(0, 0x600);
  // The surface was red, so black proves that the clear at 0x180 rewrote it even though its own
  // colour writes were masked off.
  EXPECT_EQ(Show().At(5, 5), kBlack);
}

}  // namespace
}  // namespace sarn::test
