/*
 * Checks what resolves leave in their destination textures and in the surfaces they read and
 * clear. The first fixture records state and commands into a frame, runs it for both hosts and
 * looks at the picture, at raw texels or at the log. Two tests stand alone, one for the arithmetic
 * of scaled regions and one for an environment variable. The last fixture builds a harness for a
 * chosen way of resolving, by copy, by compute or inside the render pass, and compares bytes, pass
 * counts and recorded calls.
 */
#include <cmath>
#include <cstdlib>
#include <random>

#include "native/backend/deferred/deferred_list.h"
#include "native/backend/targets/resolve_plan.h"
#include "render_interface/switches.h"
#include "tests/native/backend/deferred/transcript_list.h"
#include "tests/native/backend/targets/resource_scene.h"

namespace sarn::test {
namespace {

using namespace native::xenos_regs;
using enum game::TextureFormat;
using testing::ElementsAre;
using testing::SizeIs;
using Words = std::array<uint16_t, 4>;

constexpr Rect kSmall = {0, 0, 64, 64};

class Resolves : public ResourceScene {
 protected:
  Resolves() { UseSmallSurface(); }

  game::FetchConstant NewCube(uint32_t side, uint32_t levels) {
    game::FetchConstant cube = harness_.NewTexture({k8888, side, side, 1, levels});
    // The harness makes a plain texture; setting bits 9 and 10 of word 5 turns its fetch constant
    // into that of a cube.
    cube.words[5] |= 3 << 9;
    return cube;
  }

  // Resolves the depth surface, cleared to `depth`, and fetches it back as depth.
  float ResolvedDepth(float depth) {
    const game::FetchConstant texture = harness_.NewTexture({k248, 64, 64});
    // The fetched depth is drawn into a float target, since one of eight bits would round away the
    // low bits that the callers compare. The target stays that way after the call.
    frame_.SetColorTarget(0, 0, kTargetFloat);
    frame_.Clear(kClearDepth, 0, depth);
    frame_.Resolve(texture, kResolveDepth);
    DrawTexture(texture, kSmall);
    return FirstResolved<float>(k32Float);
  }
};
SARN_FOR_BOTH_HOSTS(Resolves);

TEST_P(Resolves, ARegionLandsAtItsPointAndTheRestOfTheTextureStays) {
  frame_.SetSurface(1280, 720);
  const game::FetchConstant texture = harness_.NewTexture({k8888, 1280, 720});
  frame_.Clear(kClearColor, kBlue);
  frame_.Resolve(texture);
  frame_.Clear(kClearColor, kRed);
  frame_.FillRect({200, 100, 240, 140}, kGreen);
  // The source is 1080 by 300 pixels, of which only 280 by 120 fit beyond (1000, 600), so the copy
  // has to stop at the texture's edges. The green square begins at the source's corner and so
  // arrives at exactly that point. The probes four pixels to the left and above must still show
  // the blue of the first resolve.
  Place(frame_.Present(texture), {200, 100, 1280, 400}, 1000, 600);
  const Picture picture = harness_.Run(frame_.packet());
  EXPECT_EQ(picture.RectOf(kGreen), (Rect{1000, 600, 1040, 640}));
  EXPECT_EQ(picture.At(1276, 716), kRed);
  EXPECT_EQ(picture.At(996, 600), kBlue);
  EXPECT_EQ(picture.At(1000, 596), kBlue);
}

TEST_P(Resolves, ClearsFollowInOrderAndOnlyWhereSomethingWasCopied) {
  const game::FetchConstant texture = harness_.NewTexture({k8888, 64, 64});
  const auto resolve = [&](Rect rect, int32_t x, uint32_t argb) {
    Place(frame_.Resolve(texture, kResolveClearsColor), rect, x, 0).clear_color = ColorOf(argb);
  };
  // The picture must come out the same when the copies are skipped: a clear depends on the region
  // that would be copied, not on the copy taking place.
  for (const char* skipped_from : {"0", "1"}) {
    for (const char* deferred : {"true", "false"}) {
      harness_.SetCvar("sarn_native_skip_resolves", skipped_from);
      harness_.SetCvar("sarn_native_defer_clears", deferred);
      frame_.Clear(kClearColor, kBlack);
      // A destination x of 64 lies outside a texture 64 wide, so nothing is copied and the white
      // clear must not happen.
      resolve(kSmall, 64, kWhite);
      resolve({0, 0, 32, 32}, 0, kRed);
      // Only 24 columns fit between x 40 and the texture's edge, so green clears source columns 16
      // to 40 and not up to 64. It comes after red and so takes columns 16 to 32 from it.
      resolve({16, 0, 64, 32}, 40, kGreen);
      frame_.FillRect({0, 24, 64, 40}, kBlue);
      // Shown by the next frame, in which copies are made again.
      Finish();
      harness_.SetCvar("sarn_native_skip_resolves", "0");
      const Picture picture = Show();
      EXPECT_EQ(picture.RectOf(kRed), (Rect{0, 0, 16, 24}));
      EXPECT_EQ(picture.RectOf(kGreen), (Rect{16, 0, 40, 24}));
      EXPECT_EQ(picture.RectOf(kBlue), (Rect{0, 24, 64, 40}));
    }
  }
}

TEST_P(Resolves, ADeferredClearAddsNoSamplesToTheQueryItFallsInto) {
  harness_.SetCvar("sarn_native_draw_clears", "true");
  // The clear to blue is still waiting when the first query begins, and falls due at the draw
  // inside it. The second query holds the same draw with no clear before it, so equal sample
  // counts show that the clear was not counted.
  frame_.Resolve(harness_.NewTexture({k8888, 64, 64}), kResolveClearsColor).clear_color =
      ColorOf(kBlue);
  frame_.BeginQuery(1);
  frame_.FillRect(kSquare, kRed);
  frame_.EndQuery(1, 7);
  frame_.BeginQuery(2);
  frame_.FillRect(kSquare, kRed);
  frame_.EndQuery(2, 8);
  // The draw covers 32 by 32 of the 64 by 64 pixels, so 3072 blue ones show that the clear did
  // take place around it.
  EXPECT_EQ(Show().Count(kBlue), 64u * 64 - 32 * 32);
  ASSERT_THAT(harness_.query_results, SizeIs(2));
  EXPECT_EQ(harness_.query_results[0].samples, harness_.query_results[1].samples);
}

TEST_P(Resolves, ADepthResolveClearsDepthAndStencil) {
  // Depth 0 and stencil 9 make the later draw fail wherever the resolve does not clear.
  frame_.Clear(kClearColor | kClearDepth | kClearStencil, kBlack, 0, 9);
  Place(frame_.Resolve(harness_.NewTexture({k248, 64, 64}), kResolveDepth | kResolveClearsDepth),
        kSquare, 0, 0)
      .clear_depth = 1;
  constexpr uint32_t kLessAndStencilEqual = 0x3 | 1 << 4 | 2 << 8;
  frame_.Set(kDepthControl, kLessAndStencilEqual);
  frame_.Set(kStencilRefMask, 0xFF00);
  // At depth 0.5 the draw passes only where the depth is now 1 and the stencil equals the
  // reference of 0. Red in the square alone shows that the resolve cleared both there, and neither
  // outside it.
  frame_.FillRect(kSmall, kRed, 0.5f);
  EXPECT_EQ(Show().RectOf(kRed), kSquare);
}

TEST_P(Resolves, CubeFacesAndMipLevelsAreFilledOneByOne) {
  const Shaders cube_shader = harness_.Install("oC0 = tfetchCube(0, c1.xyz);");
  const Shaders level_shader = harness_.Install("oC0 = tfetch2DLod(0, float2(0.9, 0.9), c1.x);");
  const game::FetchConstant cube = NewCube(32, 1);
  const game::FetchConstant chain = harness_.NewTexture({k8888, 64, 64, 1, 3});
  for (const uint32_t msaa : {0, 2}) {
    frame_.SetSurface(64, 64, msaa);
    // Eight resolves go to six faces and three levels. The surplus ones must be dropped: were they
    // clamped to the last face or level, they would overwrite its colour.
    for (uint32_t index = 0; index < 8; ++index) {
      // The index goes into the blue channel, with 32 added in the four-sample round, so a colour
      // left from the first round cannot pass for one of the second.
      frame_.Clear(kClearColor, kBlack + msaa * 16 + index);
      frame_.Resolve(cube).dest_slice = index;
      frame_.Resolve(chain).dest_level = index;
    }
    UseSmallSurface();
    for (int32_t index = 0; index < 6; ++index) {
      Float4 direction = {};
      // Index / 2 picks the axis and an odd index the negative side: 3 gives (0, -1, 0), the face
      // in slice 3.
      direction[index / 2] = index % 2 ? -1 : 1;
      frame_.SetPixelConstant(1, direction);
      DrawTexture(cube, {index, 0, index + 1, 1}, cube_shader);
      frame_.SetPixelConstant(1, {float(index)});
      DrawTexture(chain, {index, 1, index + 1, 2}, level_shader);
    }
    // A cube that nothing was resolved into must read as black and not show the faces of the other
    // one.
    DrawTexture(NewCube(16, 1), {0, 2, 1, 3}, cube_shader);
    const Picture picture = Show();
    for (uint32_t index = 0; index < 6; ++index) {
      EXPECT_EQ(picture.At(index, 0), kBlack + msaa * 16 + index);
      // Fetching a level beyond the chain gives the last one, so indices 2 to 5 all show the
      // colour resolved into level 2.
      EXPECT_EQ(picture.At(index, 1), kBlack + msaa * 16 + std::min(index, 2u));
    }
    EXPECT_EQ(picture.At(0, 2), kBlack);
  }
}

TEST_P(Resolves, FourSamplesAreAveraged) {
  frame_.SetSurface(64, 64, 2);
  frame_.Clear(kClearColor, kBlack);
  // Half a pixel wider than the square.
  frame_.SetViewport(0.5f, 0, 64, 64);
  frame_.FillRect(kSquare, 0xFFC80000);
  const Picture picture = Show();
  // The viewport moves the square to columns 16.5 to 48.5. Columns 17 to 47 are fully covered;
  // column 48 has half of its samples covered, and the average of 200 and 0 is 100, or 0x64.
  EXPECT_EQ(picture.RectOf(0xFFC80000), (Rect{17, 8, 48, 40}));
  EXPECT_EQ(picture.At(48, 20), 0xFF640000);
}

// Whatever the destination's format: the samples are averaged in the source's own.
TEST_P(Resolves, AFourSampleSourceKeepsItsHostFormatInTheDestination) {
  frame_.SetSurface(64, 64, 2);
  frame_.SetColorTarget(0, 0, kTargetHalf4);
  Fill(kSmall, {2, 0.5f, 0.25f, 1});
  frame_.Present(harness_.NewTexture({k8888, 8, 8}));
  rhi::RenderTexture* const resolved = Finish();
  ASSERT_NE(resolved, nullptr);
  EXPECT_EQ(Gpu::DescOf(*resolved).format, rhi::RenderFormat::R16G16B16A16_FLOAT);
  // These are the half floats 2, 0.5, 0.25 and 1. A destination of eight bits per channel would
  // have cut the 2 to 1.
  EXPECT_THAT(harness_.gpu().ReadPixels<Words>(*resolved).at(0),
              ElementsAre(0x4000, 0x3800, 0x3400, 0x3C00));
}

TEST_P(Resolves, SixteenBitFixedPointKeepsItsRange) {
  frame_.SetColorTarget(0, 0, kTargetFixed16);
  Fill(kSmall, {8, -32, 0, 32});
  using Floats = std::array<float, 4>;
  // The range of -32 to 32 is spread over codes of -32767 to 32767. 8 falls on 8191.75 and is
  // stored as 8192, which reads back as about 8.0002, hence the tolerance; the other three values
  // are exact.
  EXPECT_THAT(FirstResolved<Floats>(k32323232Float),
              ElementsAre(testing::FloatNear(8, 0.001), -32, 0, 32));
  EXPECT_THAT(FirstResolved<Words>(k16161616), ElementsAre(0x2000, 0x8001, 0, 0x7FFF));
}

TEST_P(Resolves, FloatTenBitColoursReadAsFixedPointGiveTheirCodes) {
  // 1.0 has exponent 3; 0.125 is 64 steps of the denormals; 40 is beyond the largest value.
  const auto unorm16 = [](double code) { return testing::Eq(std::lround(code / 1023 * 65535)); };
  frame_.SetColorTarget(0, 0, kTargetFloat10);
  Fill(kSmall, {1, 0.125f, 40, 2});
  // Read as floating point, 40 is still there as the half float 0x5100; it is limited only when
  // the colours are turned into codes.
  EXPECT_THAT(FirstResolved<Words>(k16161616Float), ElementsAre(0x3C00, 0x3000, 0x5100, 0x4000));
  frame_.SetColorTarget(0, 0, kTargetFixed10);
  // 1.0 has code 384, which makes 24600 of 65535, and 0.125 has code 64, which makes 4100. 40
  // takes the highest code, 1023. Alpha 2 ends at its highest too.
  EXPECT_THAT(FirstResolved<Words>(k2101010),
              ElementsAre(unorm16(3 << 7), unorm16(64), 0xFFFF, 0xFFFF));

  // The target is now written as fixed point, so its contents must not be converted any more: 1
  // comes back as 0xFFFF and not as 24600.
  Fill(kSmall, {1, 0, 0, 0});
  EXPECT_THAT(FirstResolved<Words>(k2101010), ElementsAre(0xFFFF, 0, 0, 0));
}

TEST_P(Resolves, FloatDepthLosesWhatTheConsoleCannotHold) {
  const float fine = std::bit_cast<float>(0x3F00000F);
  EXPECT_EQ(ResolvedDepth(fine), fine);
  frame_.Set(kDepthInfo, 0x2D0 | kFloatDepth);
  // The format keeps 20 bits of mantissa where a float has 23. The lowest three are cut off, not
  // rounded: 0xF becomes 0x8, where rounding would give 0x10.
  EXPECT_EQ(ResolvedDepth(fine), std::bit_cast<float>(0x3F000008));
  // Down here the values are denormals in steps of 2 to the power of -34, and again the fraction
  // is dropped: 5.75 steps become 5.
  EXPECT_EQ(ResolvedDepth(std::ldexp(5.75f, -34)), std::ldexp(5.f, -34));
  EXPECT_THAT(log_.Containing("depth target base 2D0 pitch 64 msaa 0 float24"), SizeIs(2));
}

TEST_P(Resolves, TheGameOverwritingTheMemoryEndsAResolve) {
  // Too large to be written back.
  const game::TextureDesc desc = {k8888, 256, 256};
  const game::FetchConstant texture = harness_.NewTexture(desc);
  const auto sampled = [&] {
    DrawTexture(texture, {0, 0, 256, 256});
    return Show().At(0, 0);
  };
  frame_.SetSurface(256, 256);
  frame_.Clear(kClearColor, kRed);
  frame_.Resolve(texture);
  EXPECT_EQ(sampled(), kRed);
  // Sampled in a second frame as well, since the resolved contents must outlast the frame that
  // made them.
  EXPECT_EQ(sampled(), kRed);

  const game::TextureTiler tiler(desc);
  // Written through the guest's view of memory, where the write watch notices it; from then on the
  // bytes in memory count and not the resolved image.
  tiler.Fill(harness_.guest().Bytes(AddressOf(texture), tiler.BaseBytes()).data(), 0,
             [](auto...) { return Texel(kGreen); });
  EXPECT_EQ(sampled(), kGreen);
  EXPECT_THAT(log_.Containing("overwritten by the CPU"), SizeIs(1));

  frame_.Clear(kClearColor, kBlue);
  // A new resolve must take the address over again after the write ended the earlier one.
  frame_.Resolve(texture);
  EXPECT_EQ(sampled(), kBlue);
}

// Whether the game's own texture, or a resolve that the processor overwrote since.
TEST_P(Resolves, AResolveOfNoPixelsLeavesTheAddressAsItWas) {
  const game::TextureDesc desc = {k8888, 256, 256};
  const game::TextureTiler tiler(desc);
  const auto write = [&](const game::FetchConstant& texture, uint32_t argb) {
    tiler.Fill(harness_.guest().Bytes(AddressOf(texture), tiler.BaseBytes()).data(), 0,
               [=](auto...) { return Texel(argb); });
  };
  const auto sampled = [&](const game::FetchConstant& texture) {
    DrawTexture(texture, {0, 0, 256, 256});
    return Show().At(0, 0);
  };
  const auto resolve_nothing = [&](const game::FetchConstant& texture) {
    frame_.Clear(kClearColor, kBlue);
    // An x of 256 is just past the right edge of a texture 256 wide, so no pixel lands.
    Place(frame_.Resolve(texture), {0, 0, 64, 64}, 256, 0);
  };
  frame_.SetSurface(256, 256);
  const game::FetchConstant in_memory = harness_.NewTexture(desc);
  write(in_memory, kGreen);
  resolve_nothing(in_memory);
  EXPECT_EQ(sampled(in_memory), kGreen);

  const game::FetchConstant overwritten = harness_.NewTexture(desc);
  frame_.Clear(kClearColor, kRed);
  frame_.Resolve(overwritten);
  EXPECT_EQ(sampled(overwritten), kRed);
  write(overwritten, kGreen);
  // Must not bring the red image back: the address had a resolve once, but the green written since
  // is what counts. Blue would mean that the empty resolve had replaced it.
  resolve_nothing(overwritten);
  EXPECT_EQ(sampled(overwritten), kGreen);
}

TEST_P(Resolves, RandomClearsAndResolvesLeaveTheBackendWorking) {
  // The seed is 1 for Android and 0 otherwise, so a failure comes back on the next run while the
  // hosts get different sequences.
  std::mt19937 random(GetParam() == platform::Host::kAndroid);
  const auto pick = [&](std::initializer_list<int32_t> values) {
    return values.begin()[random() % values.size()];
  };
  // Mixes plain edges with negative ones and the limits of the type, on which sums and differences
  // of edges could overflow.
  const auto edge = [&] { return pick({0, 0, 1, 3, 17, 63, 700, 5000, -1, INT32_MAX, INT32_MIN}); };
  const uint32_t memory = harness_.guest().Allocate(4 << 20);
  for (int round = 0; round < 120; ++round) {
    frame_.SetSurface(pick({0, 30, 60, 1280}), pick({64, 730}), pick({0, 0, 2, 3}));
    frame_.SetColorTarget(0, pick({0, 0x180}), pick({0, 2, 6, 9}));
    const uint32_t address = pick({0, int32_t(memory), 0x1FFFF000, int32_t(0xE0000000)});
    const uint32_t side = pick({0, 2, 19, 63, 129});
    game::FetchConstant fetch = {
        {uint32_t(2 | random() % 3 << 22 | random() << 31), uint32_t(address | random() % 256),
         side | pick({0, 19, 63}) << 13, 0, uint32_t(random() % 1024), uint32_t(random() % 4096)}};
    native::ResolveCommand& resolve = frame_.Resolve(fetch, random());
    if (round % 3) Place(resolve, {edge(), edge(), edge(), edge()}, edge(), edge());
    resolve.dest_level = pick({0, 0, 1, 6, 40});
    resolve.dest_slice = pick({0, 0, 0, 5, 6});
    resolve.clear_depth = float(edge());
    // Now and then the resolve refers to its registers at an arbitrary offset, which need not lie
    // inside the packet's arena.
    if (round % 20 == 0) resolve.regs_offset = random();

    native::ClearCommand& clear = frame_.Clear(random(), random(), float(edge()), random());
    for (Rect& rect : clear.rects) rect = {edge(), edge(), edge(), edge()};
    clear.rect_count = pick({1, 8, 9, -1});
    // In odd rounds the draw fetches with the top bit of word 0 changed, so its fetch constant
    // differs from the one just resolved to.
    if (round % 2) fetch.words[0] ^= 1u << 31;
    DrawTexture(fetch, {0, 0, 8, 8});
    if (round % 25 == 0) Finish();
  }
  UseSmallSurface();
  frame_.SetColorTarget(0, 0x400);
  // The rounds have no expected pictures. What counts is that an ordinary draw still comes out
  // right after them.
  frame_.FillRect(kSquare, kRed);
  EXPECT_EQ(Show().RectOf(kRed), kSquare);
}

TEST(ResolveRegions, NeighboursStayNeighboursAndInsideTheirLevelWhenScaled) {
  using namespace native;
  // At 0.75 the ten pixels of level 0 make 7.5 texels and are held in 8; level 1 has five pixels,
  // 3.75 texels, held in 4.
  const ResolvedShape shape = {.width = 10, .height = 10, .mips = 2, .scale = 0.75f};
  const auto dest = [&](ClearRect source, int32_t x, uint32_t level) {
    ResolveCommand command = {.dest_level = level};
    Place(command, source, x, 0);
    return ScaleRegion(PlanRegion(command, 1280, 720, shape).value(), shape, level).value().Dest();
  };
  // The first region ends at guest column 2 and the second begins there, which is 1.5 host texels.
  // Both must round it to the same texel, or a gap or an overlap would show between them.
  EXPECT_EQ(dest({1, 0, 3, 4}, 0, 0).right, dest({6, 0, 9, 4}, 2, 0).left);
  // A source without a limit is cut to the destination level and so ends at the 8 and 4 texels of
  // its size.
  EXPECT_EQ(dest({0, 0, INT32_MAX, INT32_MAX}, 0, 0), (rhi::RenderRect{0, 0, 8, 8}));
  EXPECT_EQ(dest({0, 0, INT32_MAX, INT32_MAX}, 0, 1), (rhi::RenderRect{0, 0, 4, 4}));
}

TEST(FloatDepth, IsCopiedExactlyWhenTheEnvironmentSaysSo) {
  setenv("SARN_NATIVE_DEPTH_FLOAT24", "0", 1);
  BackendHarness harness;
  // The setting is needed only while the harness is constructed. It is removed at once so that
  // later tests in this process do not inherit it.
  unsetenv("SARN_NATIVE_DEPTH_FLOAT24");
  const game::FetchConstant depth = harness.NewTexture({k248, 64, 64});
  PacketBuilder frame(64, 64);
  frame.SetShaders(harness.TexturedShaders());
  frame.Set(kDepthInfo, 0x2D0 | kFloatDepth);
  frame.SetColorTarget(0, 0, kTargetFloat);
  frame.Clear(kClearDepth, 0, std::bit_cast<float>(0x3F00000F));
  frame.Resolve(depth, kResolveDepth);
  frame.SetTexture(0, depth);
  frame.DrawRect(kSmall);
  frame.Present(harness.NewTexture({k32Float, 8, 8}));
  rhi::RenderTexture* presented = harness.Submit(frame.packet());
  harness.Finish();
  // All the low bits survive, where the console's format would have left 0x3F000008.
  EXPECT_EQ(harness.gpu().ReadPixels(*presented).at(0), 0x3F00000Fu);
}

// Two attachments with gradients, one of which is resolved in part.
class ResolveWays : public testing::Test {
 protected:
  enum class Way { kCopy, kCompute, kInPass };

  void Start(Way way) {
    harness_.reset();
    // Compute is chosen by a setting and the in-pass way by offering colour input attachments.
    // With neither, resolves are plain copies.
    harness_.emplace(BackendHarness::Options{
        .host = platform::Host::kAndroid,
        .cvars = {{"sarn_native_compute_resolves", way == Way::kCompute ? "true" : "false"}},
        .color_input_attachments = way == Way::kInPass,
        .check_synchronization = true});
    frame_.Restart();
    // The first output reaches 3, beyond what fixed point holds, so that its conversion matters.
    // The second swaps x and y, so mixing up the axes or the attachments changes the bytes.
    frame_.SetShaders(harness_->Install(
        "oC0 = float4(iTexCoord0.xy * 3, 0.3, 0.7); oC1 = float4(iTexCoord0.yx, 0.1, 1);"));
    frame_.SetColorTarget(1, 0x100);
  }

  // Making a destination ends the pass, so it is done by a frame of its own. Its resolve copies
  // what those of the tests copy over again.
  game::FetchConstant NewDestination(game::TextureFormat format = k8888) {
    const game::FetchConstant texture = harness_->NewTexture({format, 48, 64});
    DrawAndPresent(texture, 1);
    Run();
    return texture;
  }

  // Resolves from the pass in which it draws.
  native::ResolveCommand& DrawAndPresent(const game::FetchConstant& texture, uint32_t source) {
    // Drops the commands of the frame before but keeps the shaders and the second target that
    // Start set.
    frame_.Restart();
    frame_.SetColorTarget(0, 0, kTargetFloat10);
    frame_.DrawRect(kSmall);
    // Target 0 is drawn as floating point and resolved as fixed point, so a resolve from source 0
    // must also convert the codes.
    frame_.SetColorTarget(0, 0, kTargetFixed10);
    // Source pixel (3, 5) goes to (7, 2). Of the 57 columns only 41 fit into the 48 of the
    // destination, so the right side is cut off.
    native::ResolveCommand& resolve = Place(frame_.Present(texture), {3, 5, 60, 50}, 7, 2);
    resolve.flags = source | kResolveClearsColor;
    return resolve;
  }

  std::vector<uint8_t> Run() {
    rhi::RenderTexture* presented = harness_->Submit(frame_.packet());
    // The frame must have finished before its texture is read.
    harness_->Finish();
    return harness_->gpu().ReadTexture(*presented);
  }

  std::optional<BackendHarness> harness_;
  PacketBuilder frame_{64, 64};
  const LogLines log_;
};

TEST_F(ResolveWays, CopyComputeAndInPassGiveTheSameBytes) {
  constexpr std::pair<game::TextureFormat, uint32_t> kResolves[] = {
      {k8888, 1}, {k2101010, 0}, {k16161616Float, 1}, {k1616, 1}, {k8, 1}, {k32Float, 0}};
  std::vector<std::vector<uint8_t>> copied;
  for (const Way way : {Way::kCopy, Way::kCompute, Way::kInPass}) {
    Start(way);
    std::vector<std::vector<uint8_t>> results;
    // A format takes 50 frames: one in NewDestination, one in Run and 48 repeats. The six of them
    // fill a statistics period of 300.
    for (const auto& [format, source] : kResolves) {
      DrawAndPresent(NewDestination(format), source);
      results.push_back(Run());
      // Each gets a sixth of a statistics period, whose lines tell which way was taken.
      for (int frame = 2; frame < 50; ++frame) harness_->Submit(frame_.packet());
    }
    // The copy goes first and serves as the reference for the other two ways.
    if (way == Way::kCopy) copied = results;
    for (size_t i = 0; i < results.size(); ++i) {
      EXPECT_TRUE(results[i] == copied[i]) << "way " << int(way) << ", resolve " << i;
    }
  }
  // Source pixel (3, 5) of the second attachment: 5.5 and 3.5 sixty-fourths of 255.
  EXPECT_THAT(std::span(copied[0]).subspan(4 * (2 * 48 + 7), 2), ElementsAre(22, 14));
  // Two lines are expected, one each for compute and in-pass: the round of copies must not report
  // either.
  EXPECT_THAT(log_.Containing("resolves per frame"),
              ElementsAre(testing::HasSubstr("compute resolves per frame: 1.0"),
                          testing::HasSubstr("per frame: 1.0 (0.0 began a new Vulkan pass)")));
}

TEST_F(ResolveWays, InPassResolvesObeyTheirLimitsAndDiagnostics) {
  Start(Way::kInPass);
  const game::FetchConstant texture = NewDestination();
  // This tints what is resolved inside the pass, so the colour of one texel tells which way was
  // taken.
  harness_->SetCvar("sarn_native_fetch_debug", "1");
  const auto is_in_pass = [&](const char* cvar, const char* value) {
    const ScopedCvar setting(cvar, value);
    DrawAndPresent(texture, 1);
    return LoadLittle<uint32_t>(&Run()[4 * (2 * 48 + 7)]) == Texel(0xFFFF00FF);
  };
  // The range 0:1 lets the frame's one resolve through, a range from 1 leaves it out, and one that
  // cannot be read turns the way off. The last call shows that it comes back once the settings are
  // restored.
  EXPECT_TRUE(is_in_pass("sarn_native_fetch_range", "0:1"));
  EXPECT_FALSE(is_in_pass("sarn_native_fetch_range", "1"));
  EXPECT_FALSE(is_in_pass("sarn_native_fetch_range", "x"));
  EXPECT_FALSE(is_in_pass("sarn_native_fetch_max_draws", "0"));
  EXPECT_FALSE(is_in_pass("sarn_native_fetch_resolves", "false"));
  EXPECT_TRUE(is_in_pass("sarn_native_fetch_resolves", "true"));
}

TEST_F(ResolveWays, AnInPassResolveRestartsThePassOnlyForADestinationAlreadyUsedInTheFrame) {
  Start(Way::kInPass);
  const game::FetchConstant texture = NewDestination();
  const auto count_passes = [&](int resolves) {
    // Copied by value, as adding further resolves to the packet may move the record that was
    // returned.
    const native::ResolveCommand resolve = DrawAndPresent(texture, 1);
    for (int i = 1; i < resolves; ++i) frame_.packet().Add(resolve);
    // The counter is global, so it is set to zero right before the frame, after the passes of
    // earlier ones.
    rhi::g_statRenderPasses = 0;
    Run();
    return rhi::g_statRenderPasses.load();
  };
  // The first frame still takes two passes. The same frame again needs one, and a second resolve
  // into the same destination adds one more.
  EXPECT_EQ(count_passes(1), 2u);
  EXPECT_EQ(count_passes(1), 1u);
  EXPECT_EQ(count_passes(2), 2u);
}

// The second resolve into the destination restarts the pass, and is counted so also while another
// thread records: that one begins the Vulkan passes later.
TEST_F(ResolveWays, InPassRestartsAreCountedAlsoWhenAnotherThreadRecords) {
  Start(Way::kInPass);
  const game::FetchConstant texture = NewDestination();
  native::DeferredCommandList deferred({});
  harness_->around_execute = [&](rhi::RenderCommandList& real, const auto& execute) {
    deferred.Begin(&real);
    // The frame is recorded into the deferred list instead of the real one, so the restarts have
    // to be counted while recording.
    execute(deferred);
    deferred.Finish();
  };
  const native::ResolveCommand resolve = DrawAndPresent(texture, 1);
  frame_.packet().Add(resolve);
  // With the frame that made the destination, a statistics period of 300.
  for (int frame = 1; frame < 300; ++frame) harness_->Submit(frame_.packet());
  // 299 of the 300 frames have two resolves and one restart each, so the averages print as 2.0 and
  // 1.0.
  EXPECT_THAT(log_.Containing("in-pass resolves per frame"),
              ElementsAre(testing::HasSubstr("per frame: 2.0 (1.0 began a new Vulkan pass)")));
}

// A resolve of a row or a column makes its destination, and zero fills it, before the pass opens.
// The layer takes a later compute or in-pass resolve to store into every image of the storage
// array, that one too.
TEST_F(ResolveWays, StorageWritesComeAfterTheZeroFillOfADestinationThatGotFewPixels) {
  for (const Way way : {Way::kCompute, Way::kInPass}) {
    Start(way);
    const game::FetchConstant texture = NewDestination();
    harness_->SetCvar("sarn_native_fetch_debug", "1");
    // A single column and a single row, 16 pixels each, leave most of the 16 by 16 destination to
    // the zero fill.
    for (const Rect few : {Rect{4, 4, 5, 20}, Rect{4, 4, 20, 5}}) {
      frame_.Restart();
      const game::FetchConstant unwritten = harness_->NewTexture({k8888, 16, 16});
      Place(frame_.Resolve(unwritten, 1), few, 0, 0);
      frame_.SetColorTarget(0, 0, kTargetFloat10);
      frame_.DrawRect(kSmall);
      frame_.SetColorTarget(0, 0, kTargetFixed10);
      Place(frame_.Present(texture), {3, 5, 60, 50}, 7, 2).flags = 1;
      const std::vector<uint8_t> bytes = Run();
      const uint8_t* const texel = &bytes[4 * (2 * 48 + 7)];
      // The tint of sarn_native_fetch_debug shows that the resolve went in the pass.
      if (way == Way::kInPass) {
        EXPECT_EQ(LoadLittle<uint32_t>(texel), Texel(0xFFFF00FF));
      } else {
        // Compute adds no tint, so the gradient itself is checked: source column 5 has 5.5 / 64 of
        // 255, which is 22.
        EXPECT_EQ(texel[0], 22);
      }
    }
  }
}

// A destination that a resolve of a column made, zero filled or not, is resolved into again after
// a compute or in-pass resolve into another one: the barrier before that must wait for what the
// layer takes to be stores into it, and each store must wait for every barrier on the array's
// images before it.
TEST_F(ResolveWays, ADestinationMadeByAResolveOfFewPixelsWaitsForStoresIntoOthers) {
  for (const Way way : {Way::kCompute, Way::kInPass}) {
    Start(way);
    const game::FetchConstant texture = NewDestination();
    harness_->SetCvar("sarn_native_fetch_debug", "1");
    for (const char* zero_fill : {"true", "false"}) {
      harness_->SetCvar("sarn_native_zero_new_targets", zero_fill);
      frame_.Restart();
      const game::FetchConstant later = harness_->NewTexture({k8888, 48, 64});
      Place(frame_.Resolve(later, 1), {4, 4, 5, 20}, 0, 0);
      frame_.SetColorTarget(0, 0, kTargetFloat10);
      frame_.DrawRect(kSmall);
      frame_.SetColorTarget(0, 0, kTargetFixed10);
      // This resolve into another texture has to stand between the two into `later`, since it is
      // the one whose stores the next barrier must wait for.
      Place(frame_.Resolve(texture, 1), {3, 5, 60, 50}, 7, 2);
      Place(frame_.Present(later), {3, 5, 60, 50}, 7, 2).flags = 1;
      const std::vector<uint8_t> bytes = Run();
      const uint8_t* const texel = &bytes[4 * (2 * 48 + 7)];
      if (way == Way::kInPass) {
        EXPECT_EQ(LoadLittle<uint32_t>(texel), Texel(0xFFFF00FF)) << zero_fill;
      } else {
        EXPECT_EQ(texel[0], 22) << zero_fill;
      }
    }
  }
}

TEST_F(ResolveWays, AnInPassResolveShadesEveryPixelOfACoarsePass) {
  Start(Way::kInPass);
  const game::FetchConstant texture = NewDestination();
  harness_->SetCvar("sarn_native_coarse_shading", "2");
  frame_.SetSurface(640, 64);
  frame_.Set(kDepthControl, 0x2);
  DrawAndPresent(texture, 1).flags = 1;
  frame_.DrawRect(kSmall);

  // The software driver has no shading rates: the frame is only written down.
  TranscriptList list;
  harness_->around_execute = [&](rhi::RenderCommandList&, const auto& execute) { execute(list); };
  harness_->Submit(frame_.packet());
  const std::string set_rate = "setFragmentShadingRate";
  int pixels = 1;
  std::vector<int> pixels_per_draw;
  for (const std::string& call : list.calls) {
    // A new framebuffer is counted from one pixel per shading again, until a rate is set for it.
    if (call.starts_with("setFramebuffer")) pixels = 1;
    // The two arguments follow the name four bytes apart and are multiplied as byte values, not as
    // digits: 2 and 2 give 4.
    if (call.starts_with(set_rate)) pixels = call[set_rate.size()] * call[set_rate.size() + 4];
    if (call.starts_with("draw")) pixels_per_draw.push_back(pixels);
  }
  // The resolve is the draw in the middle. It must shade every pixel, and the draw after it must
  // have the coarse rate back.
  EXPECT_THAT(pixels_per_draw, ElementsAre(4, 1, 4));
}

TEST_F(ResolveWays, WithoutItsPipelineAnInPassResolveBecomesACopy) {
  Start(Way::kInPass);
  // The device calls this before it looks at `refuse_pipelines`, so the flag can be decided for
  // each pipeline. Only those that write nothing to the first target are refused, and the ordinary
  // draws keep theirs.
  harness_->device().before_pipeline = [&](const rhi::RenderGraphicsPipelineDesc& desc) {
    harness_->device().refuse_pipelines = desc.renderTargetBlend[0].writeMask == 0;
  };
  for (int frame = 0; frame < 2; ++frame) {
    DrawAndPresent(NewDestination(), 1);
    EXPECT_EQ(Run()[4 * (2 * 48 + 7)], 22);
  }
  // Two frames resolve without the pipeline, yet the failure is logged once.
  EXPECT_THAT(log_.Containing("in-pass resolve pipeline failed (2 targets, source 1)"), SizeIs(1));
}

}  // namespace
}  // namespace sarn::test
