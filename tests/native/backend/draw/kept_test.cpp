// What a draw keeps for the draws after it, and each change that must make the next draw work it
// out anew.
#include <functional>
#include <list>
#include <map>

#include "native/backend/pipelines/spirv_folder.h"
#include "tests/native/backend/targets/resource_scene.h"
#include "tests/standin/tools/guest_shaders.h"

namespace sarn::test {
namespace {

using namespace native::xenos_regs;

constexpr uint32_t kDepthTest = 2, kDepthWrite = 4;
constexpr uint32_t kLess = 1, kGreater = 4, kAlways = 7;
constexpr uint32_t kDepthLess = kDepthTest | kDepthWrite | kLess << 4;

class Kept : public Scene {
 protected:
  Kept() {
    const std::filesystem::path spirv = harness_.folder() / "spirv";
    // The deferred sun light draws green, and its variant red.
    const std::string penumbra =
        ShaderName(native::ShaderStage::kPixel, native::kPenumbraShaderHash);
    InstallShaderAs(spirv, penumbra, {Stage::kPixel, "oC0 = float4(0, 1, 0, 1);"});
    InstallShaderAs(spirv, penumbra + native::kTilesSuffix,
                    {Stage::kPixel, "oC0 = float4(1, 0, 0, 1);"});
    harness_.after_draw = [this](uint32_t draws) {
      const auto [first, last] = between_.equal_range(draws);
      for (auto change = first; change != last; ++change) {
        settings_.emplace_front(change->second.first, change->second.second);
      }
    };
  }

  // The next frame starts afresh, with every setting as it was.
  void StartCase() {
    between_.clear();
    settings_.clear();
    frame_ = PacketBuilder();
    frame_.SetShaders(solid_);
    Clear();
  }
  // Changes the setting after the draws so far, before the next one.
  void SetBetween(const std::string& name, const std::string& value) {
    between_.emplace(static_cast<uint32_t>(frame_.packet().draws.size()), std::pair(name, value));
  }
  void SetFromTheStart(const std::string& name, const std::string& value) {
    settings_.emplace_front(name, value);
  }

  // A draw that is lost after its shaders were looked up, before its pipeline.
  void DrawLost(uint32_t primitive, uint32_t count) {
    native::DrawCommand& lost = frame_.DrawRect(kSquare);
    lost.primitive = primitive;
    lost.count = count;
  }

  const Shaders solid_ = harness_.SolidShaders();
  const Shaders green_ = harness_.Install("oC0 = float4(0, 1, 0, 1);");
  std::multimap<uint32_t, std::pair<std::string, std::string>> between_;
  std::list<ScopedCvar> settings_;  // The newest first, so that they are undone in order.
};
SARN_FOR_BOTH_HOSTS(Kept);

// Each case draws twice with one thing changed in between; the second draw fills `green`.
TEST_P(Kept, EachChangeBetweenTwoDrawsReachesTheSecond) {
  struct Case {
    const char* change;
    std::function<void()> frame;
    std::optional<Rect> green;
    uint32_t width = 1280;
    uint32_t height = 720;
  };
  const Case cases[] = {
      {"the viewport's depth offset",
       [&] {
         frame_.Set(kDepthControl, kDepthLess);
         frame_.FillRect(kSquare, kRed, 0.5);
         // Depth 0.5 within 0 to 0.5, in front of the first.
         frame_.SetFloat(kViewportZOffset, -0.5f);
         frame_.FillRect(kSquare, kGreen, 0.5);
       },
       kSquare},
      {"the viewport's depth scale",
       [&] {
         frame_.Set(kDepthControl, kDepthLess);
         frame_.FillRect(kSquare, kRed, 0.5);
         frame_.SetFloat(kViewportZScale, 0.5f);
         frame_.FillRect(kSquare, kGreen, 0.5);
       },
       kSquare},
      {"the scissor's bottom right corner",
       [&] {
         frame_.SetScissor({0, 0, 32, 32});
         frame_.FillRect(kScreen, kRed);
         frame_.Set(kScissorBottomRight, 64 | 64 << 16);
         frame_.FillRect(kScreen, kGreen);
       },
       Rect{0, 0, 64, 64}},
      {"the scissor setting",
       [&] {
         frame_.SetScissor({0, 0, 32, 32});
         frame_.FillRect(kScreen, kRed);
         SetBetween("sarn_native_scissor", "false");
         frame_.FillRect(kScreen, kGreen);
       },
       kScreen},
      {"the scale of far-pinned depth",
       [&] {
         frame_.Clear(kClearDepth, kBlack, 0.00075f);
         frame_.Set(kDepthControl, kDepthTest | kGreater << 4);
         frame_.SetFloat(kViewportZScale, 0);
         frame_.SetFloat(kViewportZOffset, 0.0005f);
         frame_.FillRect(kSquare, kRed);
         SetBetween("sarn_native_farpin_scale", "2");
         frame_.FillRect(kSquare, kGreen);
       },
       kSquare},
      {"the shaders of a lost fan of two vertices",
       [&] {
         frame_.FillRect(kSquare, kRed);
         frame_.SetShaders(green_);
         DrawLost(native::kTriangleFan, 2);
         frame_.DrawRect(kSquare);
       },
       kSquare},
      {"the shaders of a lost draw of a primitive that the host cannot draw",
       [&] {
         frame_.FillRect(kSquare, kRed);
         frame_.SetShaders(green_);
         DrawLost(0x20, 4);
         frame_.DrawRect(kSquare);
       },
       kSquare},
      {"the colour targets of a lost draw after one into depth alone",
       [&] {
         // The draw into depth alone stays in the pass of colour and depth.
         frame_.Set(kDepthControl, kDepthTest | kDepthWrite | kAlways << 4);
         frame_.FillRect(kSquare, kRed);
         frame_.Set(kEdramMode, EdramMode::kDepthOnly);
         frame_.FillRect(kSquare, kBlue);
         frame_.Set(kEdramMode, EdramMode::kColorAndDepth);
         DrawLost(native::kTriangleFan, 2);
         frame_.FillRect(kSquare, kGreen);
       },
       kSquare},
      {"the penumbra setting",
       [&] {
         SetFromTheStart("sarn_native_tile_penumbra_all", "true");
         frame_.SetShaders({solid_.vertex, native::kPenumbraShaderHash});
         frame_.DrawRect({0, 0, 32, 32});
         SetBetween("sarn_native_tile_penumbra_all", "false");
         frame_.DrawRect({32, 0, 64, 32});
       },
       Rect{32, 0, 64, 32}},
      {"the forced diagnostic mode",
       [&] {
         SetFromTheStart("sarn_native_diag_all", "3");
         frame_.FillRect({0, 0, 32, 32}, kGreen);
         SetBetween("sarn_native_diag_all", "0");
         frame_.FillRect({32, 0, 64, 32}, kGreen);
       },
       Rect{32, 0, 64, 32}},
      {"a resolve after which the bottom of a split surface lies in another's tiles",
       [&] {
         constexpr int32_t kSplit = 512;
         constexpr uint32_t kBottomTiles = 1280 / 80 * (kSplit / 16);
         frame_.SetColorTarget(0, kBottomTiles);
         frame_.Clear(kClearColor, kGreen);
         frame_.SetColorTarget(0, 0);
         frame_.Clear(kClearColor, kRed);
         frame_.FillRect({0, 0, 1280, 20}, kWhite);
         Place(frame_.Resolve(harness_.NewTexture({.width = 1280, .height = 720})),
               {0, kSplit, 1280, 720}, 0, kSplit);
         frame_.SetColorTarget(0, kBottomTiles);
         Place(frame_.Resolve(harness_.NewTexture({.width = 1280, .height = 720})),
               {0, 0, 1280, kSplit}, 0, 0);
         frame_.SetColorTarget(0, 0);
         frame_.FillRect({0, 700, 1280, 720}, kBlue);
       },
       Rect{0, 512, 1280, 700}},
      // Last, as the four-sample surface stays redirected.
      {"a clear after which four-sample draws go to the single-sample alias",
       [&] {
         frame_.SetSurface(320, 180, 2);
         frame_.FillRect(kSquare, kRed);
         frame_.SetSurface(640, 360);
         frame_.Clear(kClearDepth, kBlack);
         frame_.SetSurface(320, 180, 2);
         frame_.FillRect({100, 8, 132, 40}, kGreen);
         frame_.SetSurface(640, 360);
       },
       Rect{200, 16, 264, 80}, 640, 360},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    StartCase();
    c.frame();
    EXPECT_EQ(harness_.Show(frame_, c.width, c.height).RectOf(kGreen), c.green);
  }
}

// Counts in guest pixels, of a surface that is not scaled.
size_t CountIn(const Picture& picture, Rect rect, uint32_t argb) {
  size_t count = 0;
  for (int32_t y = rect.y1; y < rect.y2; ++y) {
    for (int32_t x = rect.x1; x < rect.x2; ++x) count += picture.At(x, y) == argb;
  }
  return count;
}

// The shaders leave out the pixels whose alpha is below the threshold of their place in a square
// of four: here the top row of each square, for an alpha of one half.
TEST_P(Kept, EmulatedAlphaToCoverageIsSwitchedBetweenDraws) {
  constexpr uint32_t kAlphaToCoverage = 0b11'10'01'00u << 24 | 1 << 4;
  constexpr uint32_t kHalfGreen = 0x8000FF00;
  constexpr Rect kRects[] = {{0, 0, 32, 32}, {32, 0, 64, 32}, {64, 0, 96, 32}, {96, 0, 128, 32}};
  StartCase();
  frame_.SetSurface(256, 64);
  Clear();
  frame_.FillRect(kRects[0], kHalfGreen);
  frame_.Set(kColorControl, kAlphaToCoverage);
  frame_.FillRect(kRects[1], kHalfGreen);
  frame_.Set(kColorControl, 0);
  frame_.FillRect(kRects[2], kHalfGreen);
  // A draw into depth alone has no coverage to emulate; the next, into colour, has.
  frame_.Set(kColorControl, kAlphaToCoverage);
  frame_.Set(kColorMask, 0);
  frame_.Set(kDepthControl, kDepthTest | kDepthWrite | kAlways << 4);
  frame_.FillRect({0, 32, 256, 64}, kHalfGreen);
  frame_.Set(kColorMask, 0xF);
  frame_.FillRect(kRects[3], kHalfGreen);

  const Picture picture = harness_.Show(frame_, 256, 64);
  const size_t all = 32 * 32, half = all / 2;
  EXPECT_EQ(CountIn(picture, kRects[0], kHalfGreen), all);
  EXPECT_EQ(CountIn(picture, kRects[1], kHalfGreen), half);
  EXPECT_EQ(picture.At(32, 1), kHalfGreen);
  EXPECT_EQ(CountIn(picture, kRects[2], kHalfGreen), all);
  EXPECT_EQ(CountIn(picture, kRects[3], kHalfGreen), half);
  EXPECT_EQ(CountIn(picture, {0, 32, 256, 64}, kBlack), 256u * 32);
}

}  // namespace
}  // namespace sarn::test
