// What docs/guest-shaders.md promises, drawn by the backend with the tools' modules.
#include "tests/native/backend/support/backend_harness.h"

namespace sarn::test {
namespace {

namespace regs = native::xenos_regs;
using game::VertexType;
using game::VertexUsage;

Rect Cell(int index) { return {16 * index, 0, 16 * index + 16, 16}; }
uint32_t InCell(const Picture& picture, uint32_t index) { return picture.At(16 * index + 8, 8); }

class GuestShader : public testing::Test {
 protected:
  GuestShader() { frame_.Clear(kClearColor | kClearDepth, kBlack); }

  BackendHarness harness_;
  PacketBuilder frame_;
};

TEST_F(GuestShader, ReadsItsOwnStagesConstantsByNumberAndByClampedIndex) {
  frame_.SetShaders(harness_.Install(
      "oPos = iPosition0; oTexCoord15 = cArray(200, 2, c255.x); oColor1.w = boolConstant(3);",
      "oC0 = float4(iTexCoord15.xy, boolConstant(3) ? 0.0 : c255.x, iColor1.w);"));
  frame_.Set(regs::kPackedLow, 1 << 3);
  frame_.SetVertexConstant(200, {1, 0});
  frame_.SetVertexConstant(201, {0, 1});
  frame_.SetPixelConstant(255, {0.2f});
  const float indices[] = {-5, 0, 1, 9};
  for (uint32_t i = 0; i < 4; ++i) {
    frame_.SetVertexConstant(255, {indices[i]});
    frame_.DrawRect(Cell(i));
  }
  const Picture picture = harness_.Show(frame_);
  EXPECT_EQ(picture.RectOf(0xFFFF0033), (Rect{0, 0, 32, 16}));
  EXPECT_EQ(picture.RectOf(0xFF00FF33), (Rect{32, 0, 64, 16}));
}

TEST_F(GuestShader, RunsEachAlphaFunction) {
  frame_.SetShaders(harness_.SolidShaders());
  frame_.SetFloat(regs::kAlphaRef, 0.5f);
  for (uint32_t cell = 0; cell < 24; ++cell) {
    frame_.Set(regs::kColorControl, 8 | cell / 3);
    frame_.SetPixelConstant(0, {1, 0, 0, 0.25f * (1 + cell % 3)});
    frame_.DrawRect(Cell(cell));
  }
  const Picture picture = harness_.Show(frame_);
  std::string drawn;
  for (uint32_t cell = 0; cell < 24; ++cell) drawn += InCell(picture, cell) == kBlack ? '.' : '#';
  // For an alpha below, at and above the reference.
  EXPECT_EQ(drawn,
            "..."
            "#.."
            ".#."
            "##."
            "..#"
            "#.#"
            ".##"
            "###");
}

TEST_F(GuestShader, EmulatesAlphaToCoverageAndScalesItsOutputAfterwards) {
  frame_.SetShaders(harness_.SolidShaders());
  frame_.Set(regs::kColorControl, 0b11'10'01'00u << 24 | 0x10);
  frame_.Set(regs::kColorInfo[0], 1 << 20);  // Times two.
  frame_.SetPixelConstant(0, {0.1f, 0, 0, 0.5f});
  frame_.DrawRect(Cell(0));
  const Picture picture = harness_.Show(frame_);
  EXPECT_EQ(picture.Count(0xFF330000), 128u);
  EXPECT_EQ(picture.At(0, 1), 0xFF330000);
}

TEST_F(GuestShader, WritesDepth) {
  frame_.SetShaders(harness_.Install("oC0 = c0; oDepth = c1.x;"));
  frame_.Set(regs::kDepthControl, 0x16);  // Test "less" and write.
  const std::pair<uint32_t, float> layers[] = {{kRed, 0.7f}, {kGreen, 0.3f}, {kBlue, 0.5f}};
  for (const auto& [color, depth] : layers) {
    frame_.SetPixelConstant(1, {depth});
    frame_.FillRect(Cell(0), color);
  }
  EXPECT_EQ(harness_.Show(frame_).RectOf(kGreen), Cell(0));
}

TEST_F(GuestShader, FetchesAndDecodesItsOwnVertices) {
  frame_.SetShaders(harness_.Install(
      "oPos = iPosition0; oColor0 = vfetchIndirect(kPointSize0, 1); oColor0.z *= oColor0.w;",
      "oC0 = float4(iColor0.xyz, 1.0);"));
  const std::pair<VertexType, uint32_t> types[] = {
      {VertexType::kFloat1, 0xFF330000}, {VertexType::kFloat2, 0xFF336600},
      {VertexType::kFloat3, 0xFF3366FF}, {VertexType::kFloat4, 0xFF336699},
      {VertexType::kHalf2, 0xFF336600},  {VertexType::kHalf4, 0xFF336699},
      {VertexType::kColor, 0xFF336699},  {VertexType::kUByte4N, 0xFF336699},
      {VertexType::kShort4N, kBlack}};
  for (uint32_t i = 0; i < std::size(types); ++i) {
    // The same words in each of the four byte orders.
    const uint32_t endian = i % 4, byte_flip = std::array{3, 2, 0, 1}[endian];
    std::array<uint8_t, 96> big_endian = {}, bytes;
    game::VertexPacker(&big_endian[24 + 8]).Put(types[i].first, 0.2f, 0.4f, 1, 0.6f);
    for (size_t at = 0; at < bytes.size(); ++at) bytes[at] = big_endian[at ^ byte_flip];
    native::DrawCommand& draw = frame_.DrawRect(Cell(i));
    Declare(draw, {{0, 0, VertexType::kFloat3, VertexUsage::kPosition},
                   {1, 8, types[i].first, VertexUsage::kPointSize}});
    draw.streams[1] = {harness_.guest().Store(bytes), 96, 0, 24, endian};
  }
  frame_.FillRect(Cell(20), kWhite);  // Without the element.
  const Picture picture = harness_.Show(frame_);
  for (uint32_t i = 0; i < std::size(types); ++i)
    EXPECT_EQ(InCell(picture, i), types[i].second) << i;
  EXPECT_EQ(InCell(picture, 20), kBlack);
}

TEST(GuestShaderScale, SeesGuestPixelsWhateverTheRenderScale) {
  for (const char* scale : {"1", "0.5"}) {
    BackendHarness harness({.cvars = {{"sarn_native_render_scale", scale}}});
    PacketBuilder frame;
    frame.Clear(kClearColor, kBlack);
    frame.SetShaders(harness.Install("if (iPos.x > 400.0 || iPos.y > 200.0) discard; oC0 = c0;"));
    frame.FillRect({0, 0, 1280, 720}, kRed);
    EXPECT_EQ(harness.Show(frame).RectOf(kRed), (Rect{0, 0, 400, 200})) << scale;
  }
}

}  // namespace
}  // namespace sarn::test
