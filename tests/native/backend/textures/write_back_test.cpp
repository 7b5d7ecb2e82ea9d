/*
 * Checks that small resolves are copied back to guest memory, byte for byte as the game's own
 * tiler would store them. A test clears or draws through frame_, resolves into a texture and calls
 * Finish(), after which guest memory can be compared; textures from NewGuarded() start out filled
 * with a known byte, so that a write shows. Other tests overwrite that memory, or fetch it as
 * linear, as packed depth or as a vertex stream, to see which contents the backend uses.
 */
#include <algorithm>
#include <cmath>

#include "base/guest_memory.h"
#include "tests/native/backend/deferred/transcript_list.h"
#include "tests/native/backend/targets/resource_scene.h"

namespace sarn::test {
namespace {

using namespace native::xenos_regs;
using enum game::TextureFormat;
using Bytes = std::vector<uint8_t>;

constexpr uint8_t kUntouched = 0xA5;
constexpr uint32_t kGuardBytes = 4096;

class WriteBacks : public ResourceScene {
 protected:
  WriteBacks() { frame_.SetSurface(256, 256); }

  // Filled with kUntouched, as are kGuardBytes on either side.
  game::FetchConstant NewGuarded(const game::TextureDesc& desc) {
    // The fetch constant points past the first guard, so a stray write just before or after the
    // texture lands on bytes that ExpectResolveLands() compares.
    const game::TextureTiler tiler(desc);
    const Bytes bytes(tiler.BaseBytes() + 2 * kGuardBytes, kUntouched);
    return tiler.Fetch(harness_.guest().Store(bytes) + kGuardBytes);
  }

  std::span<uint8_t> Memory(const game::FetchConstant& fetch) {
    return harness_.guest().Bytes(AddressOf(fetch), 4);
  }
  // Looks at the first byte alone, so it works only with colours whose first stored byte is not
  // kUntouched.
  bool IsWritten(const game::FetchConstant& fetch) { return Memory(fetch)[0] != kUntouched; }

  // Each pixel gets c1 * (x, y, x, y) + c2.
  void DrawRamp(float step, Float4 start) {
    frame_.SetShaders(ramp_);
    frame_.SetPixelConstant(1, {step, step, step, step});
    frame_.SetPixelConstant(2, start);
    frame_.DrawRect({0, 0, 256, 256});
    frame_.SetShaders(solid_);
  }

  // Compares the texture and its guards with what the game's encoder makes of the texels.
  template <typename TexelAt>
  void ExpectResolveLands(const game::TextureDesc& desc, TexelAt texel_at) {
    const game::TextureTiler tiler(desc);
    const game::FetchConstant texture = NewGuarded(desc);
    frame_.Resolve(texture);
    Finish();
    // Whatever Fill() leaves alone stays kUntouched, so padding inside the tiles is checked along
    // with the guards.
    Bytes expected(tiler.BaseBytes() + 2 * kGuardBytes, kUntouched);
    tiler.Fill(&expected[kGuardBytes], 0, texel_at);
    const std::span found =
        harness_.guest().Bytes(AddressOf(texture) - kGuardBytes, expected.size());
    EXPECT_EQ(std::ranges::mismatch(expected, found).in1 - expected.begin(), std::ssize(expected))
        << "format " << int(desc.format) << " endian " << int(desc.endian) << " " << desc.tiled;
  }

  // The bytes that a fetch of the resolved depth as 8:8:8:8 sees, as depth << 8 | stencil.
  uint32_t PackedDepth(game::TextureFormat format, float depth) {
    game::FetchConstant texture = harness_.NewTexture({format, 64, 64});
    frame_.Clear(kClearDepth | kClearStencil, 0, depth, 0x5A);
    frame_.Resolve(texture, kResolveDepth);
    texture.words[1] = AddressOf(texture) | uint32_t(k8888);
    DrawTexture(texture, kSquare);
    return Show().At(20, 20);
  }

  // floor() drops any fraction of the pixel position, so column 3 gives exactly 3 whether the
  // position is 3 or 3.5.
  const Shaders ramp_ = harness_.Install("oC0 = floor(iPos.xyxy) * c1 + c2;");
};
SARN_FOR_BOTH_HOSTS(WriteBacks);

// Exact for the whole numbers used here.
uint16_t Half(uint32_t value) {
  // Shifting by 13 cuts the mantissa from 23 bits to 10, and taking off 112 moves the exponent
  // bias from 127 to 15: 1 is 0x3F800000, then 0x1FC00, then 0x3C00. Zero has no exponent to move,
  // so it is handled apart.
  return value == 0 ? 0 : (std::bit_cast<uint32_t>(float(value)) >> 13) - (112 << 10);
}

TEST_P(WriteBacks, TexelsLandByteForByteAndNothingElseIsTouched) {
  for (const bool tiled : {true, false}) {
    for (const game::Endian endian :
         {game::Endian::kNone, game::Endian::k8In16, game::Endian::k8In32, game::Endian::k16In32}) {
      frame_.SetColorTarget(0, 0);
      // Steps of 1 / 255 make each channel a whole byte: pixel (3, 5) holds 4, 7, 103 and 205. The
      // largest value, 19 + 200, still fits.
      DrawRamp(1 / 255.f, {1 / 255.f, 2 / 255.f, 100 / 255.f, 200 / 255.f});
      ExpectResolveLands({k8888, 20, 20, 1, 1, endian, tiled},
                         [](uint32_t x, uint32_t y, uint32_t) {
                           return game::Texel8888(x + 1, y + 2, x + 100, y + 200);
                         });

      frame_.SetColorTarget(0, 0, kTargetHalf4);
      // This target holds the whole numbers themselves. A size of 71 x 35 runs 7 columns and 3
      // rows past the edges of 32 x 32 tiles.
      DrawRamp(1, {1, 2, 100, 200});
      ExpectResolveLands(
          {k16161616Float, 71, 35, 1, 1, endian, tiled}, [](uint32_t x, uint32_t y, uint32_t) {
            return std::array{Half(x + 1), Half(y + 2), Half(x + 100), Half(y + 200)};
          });
      ExpectResolveLands(
          {k1616Float, 33, 3, 1, 1, endian, tiled},
          [](uint32_t x, uint32_t y, uint32_t) { return std::array{Half(x + 1), Half(y + 2)}; });
      ExpectResolveLands({k32Float, 1, 1, 1, 1, endian, tiled}, [](auto...) { return 1.f; });
    }
  }
}

TEST_P(WriteBacks, AScaledTargetIsWrittenBackAtItsGuestSize) {
  frame_.SetSurface(1280, 720);
  frame_.Clear(kClearColor, kRed);
  frame_.FillRect({8, 4, 100, 100}, kBlue);
  ExpectResolveLands({k8888, 21, 21}, [](uint32_t x, uint32_t y, uint32_t) {
    return Texel(x >= 8 && y >= 4 ? kBlue : kRed);
  });
}

TEST_P(WriteBacks, OnlySmallResolvesThatFitTheirPitchAndMemoryAreWrittenBack) {
  const game::FetchConstant largest = NewGuarded({k8888, 128, 128});
  const game::FetchConstant too_large = NewGuarded({k8888, 129, 128});
  const game::FetchConstant without_a_layout = NewGuarded({k8, 32, 32});
  game::FetchConstant narrow_pitch = NewGuarded({k8888, 64, 32});
  // The pitch counts units of 32 texels from bit 22 up, so a width of 64 goes from 2 units to 1,
  // and the pitch is then less than the texture's width.
  narrow_pitch.words[0] -= 1 << 22;
  constexpr uint32_t kLastPage = PhysicalMemory::kSize - 4096;
  const std::span<uint8_t> last_page = PhysicalMemory::OfRuntime().From(kLastPage);
  last_page[0] = kUntouched;

  frame_.Clear(kClearColor, kWhite);
  for (const auto& texture : {largest, too_large, without_a_layout, narrow_pitch}) {
    frame_.Resolve(texture);
  }
  // A 64 x 32 texture of k8888 takes two tiles of 4 KiB, but only one page is left before the end
  // of memory.
  frame_.Resolve(game::TextureTiler({k8888, 64, 32}).Fetch(kLastPage));
  harness_.Submit(frame_.packet());
  // Submitting alone changes nothing in guest memory; the bytes arrive with Finish().
  EXPECT_FALSE(IsWritten(largest));
  harness_.Finish();
  EXPECT_TRUE(IsWritten(largest));
  EXPECT_FALSE(IsWritten(too_large));
  EXPECT_FALSE(IsWritten(without_a_layout));
  EXPECT_FALSE(IsWritten(narrow_pitch));
  EXPECT_EQ(last_page[0], kUntouched);
}

TEST_P(WriteBacks, TheLastResolveWinsAndAFullStagingBufferDropsTheRest) {
  const game::FetchConstant texture = NewGuarded({k8888, 32, 32});
  game::FetchConstant smaller = texture;
  // Sizes are stored less one, so 0 stands for 1 x 1 at the same address. The small blue resolve
  // between two full ones must not outlast the second.
  smaller.words[2] = 0;
  // The first frame converts at once; the second at its end.
  for (const uint32_t last : {kGreen, kYellow}) {
    for (const auto& [fetch, argb] :
         {std::pair(texture, kRed), {smaller, kBlue}, {texture, last}}) {
      frame_.Clear(kClearColor, argb);
      frame_.Resolve(fetch);
    }
    Finish();
    EXPECT_EQ(LoadBig<uint32_t>(Memory(texture).data()), Texel(last));
  }

  // With the widest pitch each takes 2 MiB less 4 KiB of the 8 MiB.
  std::vector<game::FetchConstant> wide;
  // Four of these take 8,372,224 of 8,388,608 bytes, and the fifth finds 16 KiB left. The second
  // resolve of each must not take room of its own, or the fourth would not fit.
  for (int i = 0; i < 5; ++i) {
    wide.push_back(NewGuarded({k8888, 8192, 64}));
    wide.back().words[0] |= 511 << 22;
    wide.back().words[2] = 0;
    frame_.Resolve(wide.back());
    frame_.Resolve(wide.back());
  }
  Finish();
  EXPECT_TRUE(IsWritten(wide[3]));
  EXPECT_FALSE(IsWritten(wide[4]));
}

// Validation cannot see a missing barrier before the host reads, so the recorded calls are read.
TEST_P(WriteBacks, TheirBytesAreMadeVisibleToTheHostAfterTheLastConversion) {
  const game::FetchConstant texture = NewGuarded({k8888, 32, 32});
  TranscriptList list;
  harness_.around_execute = [&](rhi::RenderCommandList&, const auto& execute) { execute(list); };
  // Converted at once in the first frame, and at its end in the second.
  for (int frame = 0; frame < 2; ++frame) {
    list.calls.clear();
    frame_.Clear(kClearColor, kRed);
    frame_.Resolve(texture);
    harness_.Submit(frame_.packet());
    frame_.Restart();

    // Searches from the end, so this is the last dispatch, and the range from rbegin() up to it
    // holds just the calls that follow it.
    const auto conversion =
        std::ranges::find_if(list.calls.rbegin(), list.calls.rend(),
                             [](auto& call) { return call.starts_with("dispatch"); });
    ASSERT_NE(conversion, list.calls.rend());
    // A recorded barrier call is its name, four bytes of stage bits and then its next argument. It
    // counts only if COPY is among the stages and that argument is not null.
    const auto reaches_host = [](const std::string& call) {
      constexpr std::string_view kName = "barriers";
      return call.starts_with(kName) &&
             (LoadLittle<uint32_t>(call.data() + kName.size()) & rhi::RenderBarrierStages::COPY) &&
             call.compare(kName.size() + 4, 4, "null") != 0;
    };
    EXPECT_TRUE(std::any_of(list.calls.rbegin(), conversion, reaches_host)) << "frame " << frame;
  }
  // The hook above refers to the local list, so plain execution is put back before list is
  // destroyed.
  harness_.around_execute = [](rhi::RenderCommandList& real, const auto& execute) {
    execute(real);
  };
}

TEST(ShadowMode, LeavesGuestMemoryToTheEmulatedGpu) {
  BackendHarness harness({.cvars = {{"sarn_native", "shadow"}}});
  const game::FetchConstant texture = harness.NewTexture({k8888, 32, 32});
  PacketBuilder frame(64, 64);
  frame.Clear(kClearColor, kWhite);
  frame.Present(texture);
  EXPECT_EQ(harness.Run(frame.packet()).At(0, 0), kWhite);
  EXPECT_EQ(harness.guest().Bytes(AddressOf(texture), 1)[0], 0);
}

TEST_P(WriteBacks, DepthAndStencilArePackedAsTheConsoleStoresThem) {
  EXPECT_EQ(PackedDepth(k248, 0), 0x000000'5Au);
  // 0.5 * 16777215 is 8388607.5, which rounds up to 0x800000.
  EXPECT_EQ(PackedDepth(k248, 0.5f), 0x800000'5Au);
  EXPECT_EQ(PackedDepth(k248, 1), 0xFFFFFF'5Au);
  EXPECT_EQ(PackedDepth(k248, 0x123456 / 16777215.0), 0x123456'5Au);
  // Four bits of exponent with a bias of 15, then twenty of mantissa.
  EXPECT_EQ(PackedDepth(k248Float, 1), 0xF00000'5Au);
  // 0.375 is 1.5 * 2^-2: exponent 15 - 2 gives 0xD, and a fraction of one half gives 0x80000.
  EXPECT_EQ(PackedDepth(k248Float, 0.375f), 0xD80000'5Au);
  // Below 2^-14 the exponent field is 0 and the mantissa counts steps of 2^-34, so five of them
  // give 5.
  EXPECT_EQ(PackedDepth(k248Float, std::ldexp(5.f, -34)), 0x000005'5Au);
}

TEST_P(WriteBacks, ATiledResolveFetchedAsLinearShowsTheTiledOrder) {
  const game::TextureDesc desc = {k8888, 160, 128};
  const game::TextureTiler tiler(desc);
  const game::FetchConstant tiled = harness_.NewTexture(desc);
  game::FetchConstant linear = tiled;
  linear.words[0] &= ~(1u << 31);

  for (const float blue : {0.f, 1.f}) {
    // Red is x and green is y. Blue gets x / 255 - 1 or x / 255 + 1, which clamps to 0 or 1, so
    // the second resolve can be told from the first; alpha clamps to 1 likewise.
    DrawRamp(1 / 255.f, {0, 0, 2 * blue - 1, 1});
    frame_.Resolve(tiled);
    Finish();
    for (int frame = 0; frame < 2; ++frame) {
      DrawTexture(linear, {0, 0, 160, 128});
      const Picture picture = Show(160, 128);
      for (const auto& [x, y] : {std::pair(0u, 0u), {4, 0}, {0, 1}, {77, 99}, {159, 127}}) {
        // The texel's place in tiled memory, counted in texels, is where a linear fetch of pitch
        // 160 shows it: index 165 would be at (5, 1).
        const uint32_t index = tiler.BlockOffset(0, x, y) / 4;
        EXPECT_EQ(picture.At(index % 160, index / 160),
                  kBlack | x << 16 | y << 8 | int(blue) * 255);
      }
    }
  }
  EXPECT_THAT(log_.Containing("(160x128, tiled) fetched linear as 160x128 pitch 160"),
              testing::SizeIs(2));
}

TEST_P(WriteBacks, WhatTheGameWritesOverAWrittenBackResolveIsSampled) {
  const game::TextureDesc desc = {k8888, 64, 64};
  const game::FetchConstant texture = harness_.NewTexture(desc);
  game::FetchConstant smaller = texture;
  smaller.words[2] = 31 | 31 << 13;
  frame_.Clear(kClearColor, kRed);
  frame_.Resolve(texture);
  Finish();
  ASSERT_EQ(LoadBig<uint32_t>(Memory(texture).data()), Texel(kRed));

  // The game writes after the resolve has landed, so its texels are the newer ones, and both the
  // full and the smaller view must show them.
  game::TextureTiler(desc).Fill(Memory(texture).data(), 0, [](auto...) { return Texel(kGreen); });
  DrawTexture(texture, kSquare);
  DrawTexture(smaller, {0, 48, 16, 64});
  const Picture picture = Show();
  EXPECT_EQ(picture.At(20, 20), kGreen);
  EXPECT_EQ(picture.At(4, 50), kGreen);
  EXPECT_EQ(picture.Count(kGreen), 32 * 32 + 16 * 16);
}

TEST_P(WriteBacks, AVertexShaderFetchesWhatTheGameWroteOverAResolve) {
  const Shaders fetching = harness_.Install(
      "r0 = vfetchIndirect(kColor0, 0); oPos = iPosition0; oColor0 = r0;", "oC0 = iColor0;");
  // Too large to be written back.
  const game::TextureDesc desc = {k8888, 256, 256};
  const game::FetchConstant texture = harness_.NewTexture(desc);
  // Clears a target other than the one shown, so red could reach the picture only through the
  // vertex fetch.
  frame_.SetColorTarget(0, 0x100);
  frame_.Clear(kClearColor, kRed);
  frame_.Resolve(texture);
  frame_.SetColorTarget(0, 0);
  Finish();

  game::TextureTiler(desc).Fill(Memory(texture).data(), 0, [](auto...) { return Texel(kGreen); });
  native::DrawCommand draw = GuestRect(kSquare);
  Declare(draw, {{0, 0, Type::kFloat2, Usage::kPosition}, {1, 0, Type::kUByte4N, Usage::kColor}});
  draw.streams[1] = {AddressOf(texture), 4096, 0, 4, 2};
  frame_.SetShaders(fetching);
  frame_.Draw(draw);
  EXPECT_EQ(Show().RectOf(kGreen), kSquare);
}

TEST_P(WriteBacks, AVertexShaderFetchesWhatWasJustResolved) {
  const Shaders fetching = harness_.Install(
      "r0 = vfetchIndirect(kColor0, 0); oPos = iPosition0; oColor0 = r0;", "oC0 = iColor0;");
  // Too large to be written back: guest memory stays zero.
  const game::FetchConstant texture = harness_.NewTexture({k8888, 256, 256});
  native::DrawCommand draw;
  // Both resolves go to the same texture within one frame, so each draw must fetch what was
  // resolved just before it, not the texture's final state.
  for (const auto& [argb, rect] : {std::pair(kRed, kSquare), {kGreen, Rect{0, 48, 16, 64}}}) {
    frame_.SetColorTarget(0, 0x100);
    frame_.Clear(kClearColor, argb);
    frame_.Resolve(texture);
    frame_.SetColorTarget(0, 0);
    draw = GuestRect(rect);
    Declare(draw, {{0, 0, Type::kFloat2, Usage::kPosition}, {1, 0, Type::kUByte4N, Usage::kColor}});
    draw.streams[1] = {AddressOf(texture), 4096, 0, 4, 2};
    frame_.SetShaders(fetching);
    frame_.Draw(draw);
  }
  const Picture picture = Show();
  EXPECT_EQ(picture.RectOf(kRed), kSquare);
  EXPECT_EQ(picture.RectOf(kGreen), (Rect{0, 48, 16, 64}));

  // Each new length has its converted copy. One beyond the resolve also needs a longer image.
  const auto buffers_made_for = [&](uint32_t stream_bytes) {
    const uint32_t before = harness_.device().buffers_made;
    draw.streams[1].size = stream_bytes;
    frame_.Clear(kClearColor, kBlack);
    frame_.Draw(draw);
    EXPECT_EQ(Show().RectOf(kGreen), (Rect{0, 48, 16, 64}));
    return harness_.device().buffers_made - before;
  };
  buffers_made_for(4096);
  EXPECT_EQ(buffers_made_for(256 * 256 * 4), 1u);
  // 262,144 bytes are exactly the 256 x 256 texels; four more reach past the resolve.
  EXPECT_EQ(buffers_made_for(256 * 256 * 4 + 4), 2u);
}

}  // namespace
}  // namespace sarn::test
