/*
 * Checks how guest register values become viewports, scissors, depth bias and shader constants.
 * The fixture keeps the registers as big-endian words in a byte image: Set and SetFloat write the
 * image, and the functions under test read it through `registers_`. All registers start at zero,
 * and what a test writes stays for its later expectations, so the order of the writes within a
 * test matters.
 */
#include "native/backend/draw/fixed_function.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "native/xenos/primitives.h"

namespace sarn::native {
namespace {

using namespace xenos_regs;
using rhi::RenderRect;
using rhi::RenderViewport;
using testing::Each;
using testing::ElementsAre;

class FixedFunction : public testing::Test {
 protected:
  void Set(Register reg, uint32_t word) { StoreBig<uint32_t>(&bytes_[reg.offset], word); }
  void SetFloat(Register reg, float value) { StoreBig<float>(&bytes_[reg.offset], value); }
  // Writes the control word too, so a test that wants other flags must set them after this call.
  void SetViewport(float x_scale, float x_offset, float y_scale, float y_offset) {
    Set(kViewportControl, 1);
    SetFloat(kViewportXScale, x_scale);
    SetFloat(kViewportXOffset, x_offset);
    SetFloat(kViewportYScale, y_scale);
    SetFloat(kViewportYOffset, y_offset);
  }
  XenosSharedConstants Shared(const DrawArea& area) const {
    XenosSharedConstants shared;
    SetShaderState(registers_, area, shared);
    return shared;
  }

  std::array<uint8_t, kImageBytes> bytes_{};
  // Points into `bytes_` and is therefore declared after it; writes made later are seen through
  // it.
  RegisterImage registers_{bytes_.data()};
};

TEST_F(FixedFunction, ViewportFollowsTheRegistersThenTheTarget) {
  Set(kSurfaceInfo, 640);
  EXPECT_EQ(Viewport(registers_), (RenderViewport{0, 0, 640, 720, 0, 1}));
  // Without a viewport in the registers the host takes the size of the target: 1280 * 0.5 = 640
  // and 900 * 0.5 = 450.
  EXPECT_EQ(HostViewport(Viewport(registers_), registers_, {1280, 900, true, 0.5}),
            (RenderViewport{0, 0, 640, 450, 0, 1}));

  SetViewport(-100, 110, -360, 380);
  // The extent is twice the size of the scale, around the offset: 110 - 100 = 10 and 200 wide, 380
  // - 360 = 20 and 720 high. RowsCovered adds one to the lower edge, 20 + 720 + 1 = 741. A
  // multisampled target doubles before the scale, 2 * 0.75 = 1.5, so 10 becomes 15.
  EXPECT_EQ(Viewport(registers_), (RenderViewport{10, 20, 200, 720, 0, 1}));
  EXPECT_EQ(RowsCovered(Viewport(registers_)), 741u);
  EXPECT_EQ(HostViewport(Viewport(registers_), registers_, {1280, 900, true, 0.75}),
            (RenderViewport{15, 30, 300, 1080, 0, 1}));

  SetViewport(640, 640, 360, 360);
  Set(kViewportControl, 0x21);
  SetFloat(kViewportZOffset, 0.25);
  // A positive y scale turns the viewport over: it starts at 360 + 360 = 720 and has a negative
  // height.
  EXPECT_EQ(Viewport(registers_), (RenderViewport{0, 720, 1280, -720, 0.25, 1.25}));
}

TEST_F(FixedFunction, AbsurdViewportsGiveBoundedRows) {
  // Rows stay from 1 to 4096, also for a NaN. An offset of 5000 would give 4999 + 2 + 1 = 5002.
  const std::pair<float, uint32_t> cases[] = {
      {NAN, 2}, {INFINITY, 4096}, {-1e30f, 1}, {5000, 4096}};
  for (const auto& [y_offset, rows] : cases) {
    SetViewport(1, 1, -1, y_offset);
    EXPECT_EQ(RowsCovered(Viewport(registers_)), rows) << y_offset;
  }
}

TEST_F(FixedFunction, OnlyARangePinnedToTheFarPlaneIsScaled) {
  EXPECT_EQ(ScaleFarPin({0, 0, 1, 1, 0x1p-24f, 0x1p-24f}, 4),
            (RenderViewport{0, 0, 1, 1, 0x1p-22f, 0x1p-22f}));
  for (const RenderViewport other : {RenderViewport{0, 0, 1, 1, 0.5, 0.5}, {0, 0, 1, 1, 0, 1}}) {
    EXPECT_EQ(ScaleFarPin(other, 4), other);
  }
}

TEST_F(FixedFunction, ScissorIsDoubledCutAndWholeWhenEmpty) {
  Set(kScissorTopLeft, 10 | 20 << 16);
  Set(kScissorBottomRight, 100 | 200 << 16);
  EXPECT_EQ(GuestScissor(registers_, {1280, 720}), (RenderRect{10, 20, 100, 200}));
  // Doubling gives a lower edge of 400, which the target cuts to 300. In the next case the left
  // edge, 10, meets the target's width, and the empty result becomes the whole target.
  EXPECT_EQ(GuestScissor(registers_, {1280, 300, true}), (RenderRect{20, 40, 200, 300}));
  EXPECT_EQ(GuestScissor(registers_, {10, 720}), (RenderRect{0, 0, 10, 720}));
  EXPECT_EQ(ScaleRect({2, 6, 1280, 720}, 0.75), (RenderRect{2, 5, 960, 540}));
}

TEST_F(FixedFunction, PolygonOffsetTakesThePairOfAFaceThatIsDrawn) {
  constexpr uint32_t kCullFront = 1, kCullBack = 2, kFront = 1 << 11, kBack = 1 << 12,
                     kLines = 1 << 13;
  SetFloat(kPolyOffsetFrontScale, 16);
  SetFloat(kPolyOffsetFrontOffset, 1);
  SetFloat(kPolyOffsetBackScale, 32);
  const DepthBias front = {16777215, 1}, back = {0, 2}, none;
  // Constants are in steps of a 24-bit depth and scales are divided by 16. Culling applies to
  // triangles but not to points, so the last case takes the front pair though front faces are
  // culled.
  const std::tuple<uint32_t, uint32_t, DepthBias> cases[] = {
      {kFront | kBack, kTriangleList, front},
      {kFront | kBack | kCullFront, kTriangleList, back},
      {kBack | kCullBack | kLines, kTriangleList, none},
      {kFront | kBack, kLineStrip, none},
      {kLines | kCullFront, kPointList, front}};
  for (const auto& [mode, primitive, bias] : cases) {
    Set(kModeControl, mode);
    EXPECT_EQ(PolygonOffset(registers_, primitive), bias) << mode;
  }
  Set(kDepthInfo, 1 << 16);
  EXPECT_EQ(PolygonOffset(registers_, kPointList).constant, 16777216);
}

TEST_F(FixedFunction, ShaderStateDescribesTheTarget) {
  Set(kPackedLow, 0xAAAA1234);
  Set(kPackedHigh, 0xBBBB5678);
  Set(kColorInfo[1], 0x3E << 20);
  Set(kColorInfo[2], 3 << 20 | 5 << 16);
  Set(kColorControl, 0xE4000010);
  const XenosSharedConstants shared = Shared({.width = 1024, .height = 512, .is_color = true});
  EXPECT_EQ(shared.booleans, 0x56781234u);
  // The six bits 0x3E are -2, and 2 to that power is 0.25. The third target reaches 0.25 from an
  // exponent of 3, which is 8, and its format.
  EXPECT_THAT(shared.output_scales, ElementsAre(Each(1), Each(0.25), Each(0.25), Each(1)));
  EXPECT_THAT(shared.screen_transform, ElementsAre(0x1p-9f, -0x1p-8f, -1, 1));
  EXPECT_THAT(shared.half_pixel_offset, ElementsAre(0x1p-10f, -0x1p-9f));
  EXPECT_EQ(shared.alpha_to_coverage, 0x1E4u);
  EXPECT_THAT(Shared({1024, 512, true}).screen_transform, ElementsAre(0x1p-8f, -0x1p-7f, -1, 1));
  EXPECT_EQ(Shared({.multisampled = true, .is_color = true}).alpha_to_coverage, 0u);

  SetViewport(0, 0, -4, 0);
  // Half a pixel over the y scale is 0.5 / -4 = -0.125; an x scale of 0 gives 0 and no division.
  EXPECT_THAT(Shared({1024, 512}).half_pixel_offset, ElementsAre(0, -0.125));
  EXPECT_THAT(Shared({1024, 512}).screen_transform, ElementsAre(1, 1, 0, 0));
}

}  // namespace
}  // namespace sarn::native
