// Diagnostic modes and skip lists as they show in the picture.
#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>

#include <cmath>

#include "native/xenos/primitives.h"
#include "tests/native/backend/support/backend_harness.h"
#include "tests/standin/tools/guest_shaders.h"
#include "tests/support/log_lines.h"
#include "tests/support/scoped_environment.h"

namespace sarn::test {
namespace {

using namespace native::xenos_regs;

// Draws two rows of squares through the backend and reads them back as letters, so that a
// diagnostic mode, a pipeline switch or a skip list shows as a change in a short string such as
// "GG./G..". Rows holds the environment and a harness; Look builds a frame, shows it and samples
// one pixel per square, and InMode sets a mode first. The mode is set through free functions and
// outlasts a harness, which is why Rows puts it back to 0 at its end. The tests of shades and of
// the stencil build frames of their own.
constexpr Shaders kTop = {0x49CD0CC3ED116BB1, 0x00000000000000AB};
// The four numbers of the two rows differ, so a full entry in a list picks one shader of one row.
constexpr Shaders kBottom = {0x00000000000000CD, 0x00000000000000EF};

// Two rows of three green squares: a plain one, one that fails the depth test and a culled one.
// The top row has the vertex shader that gets the mode by default.
class Rows {
 public:
  // Both rows get the same shader code under different hashes, so any difference between them
  // comes from matching the hash and not from what the shaders do.
  explicit Rows(ScopedEnvironment::Variables environment = {},
                const BackendHarness::Options& options = {})
      : environment_(environment), harness_(options) {
    for (const Shaders& shaders : {kTop, kBottom}) {
      const auto folder = harness_.folder() / "spirv";
      InstallShaderAs(folder, ShaderName(native::ShaderStage::kVertex, shaders.vertex),
                      {Stage::kVertex, "oPos = iPosition0;"});
      InstallShaderAs(folder, ShaderName(native::ShaderStage::kPixel, shaders.pixel),
                      {Stage::kPixel, "oC0 = c0;"});
    }
  }
  ~Rows() { native::SetDiagMode(0); }

  BackendHarness& harness() { return harness_; }

  // A letter for each square: green, magenta or a dot for none.
  std::string Look(uint32_t target_format = 0) {
    PacketBuilder frame(64, 64);
    frame.SetColorTarget(0, 0, target_format);
    // The depth of 0.5 lies between those of the squares: under a less test 0.25 passes and 0.75
    // fails.
    frame.Clear(kClearColor | kClearDepth, kBlack, 0.5);
    DrawRow(frame, kTop, 0);
    DrawRow(frame, kBottom, 16);
    const Picture picture = harness_.Show(frame, 64, 64);
    return Letters(picture, 0) + "/" + Letters(picture, 16);
  }

  std::string InMode(uint32_t mode) {
    native::SetDiagMode(mode);
    return Look();
  }

 private:
  static void DrawRow(PacketBuilder& frame, Shaders shaders, int32_t y) {
    constexpr uint32_t kDepthLess = 0x12, kCullFront = 1;
    frame.SetShaders(shaders);
    frame.Set(kDepthControl, kDepthLess);
    frame.FillRect({0, y, 16, y + 16}, kGreen, 0.25);
    frame.FillRect({16, y, 32, y + 16}, kGreen, 0.75);
    frame.Set(kModeControl, kCullFront | 4);
    frame.FillRect({32, y, 48, y + 16}, kGreen, 0.25);
    // Without this the culling set for the third square would carry over to the next row and hide
    // its first two squares too.
    frame.Set(kModeControl, 0);
  }

  static std::string Letters(const Picture& picture, uint32_t y) {
    constexpr uint32_t kFirstTriangleFlat = 0xFF8C008C;
    std::string letters;
    // Two pixels in from the top left corner lies in the first triangle of a square. Its primitive
    // index is 0, so its flat shade is 0.55 * 255 = 140, or 0x8C, in red and blue. Any other
    // colour becomes a question mark and fails the comparison.
    for (const uint32_t x : {0, 16, 32}) {
      const uint32_t argb = picture.At(x + 2, y + 2);
      letters += argb == kGreen               ? 'G'
                 : argb == kFirstTriangleFlat ? 'M'
                 : argb == kBlack             ? '.'
                                              : '?';
    }
    return letters;
  }

  // Must stay above harness_: members are built in this order and destroyed in reverse, so the
  // variables are set before the backend starts and last until it is gone.
  const ScopedEnvironment environment_;
  BackendHarness harness_;
};

TEST(DiagModes, ChangeTheDrawsOfTheDefaultVertexShaderInTurn) {
  Rows rows;
  EXPECT_EQ(rows.Look(), "G../G..");
  // The steps are no depth test, no culling, flat, flat without depth test, and back to normal.
  // The bottom row never changes, since its vertex shader is not the default one.
  for (const char* expected : {"GG./G..", "G.G/G..", "M../G..", "MM./G..", "G../G.."}) {
    native::CycleDiagMode();
    EXPECT_EQ(rows.Look(), expected);
  }

  // Created only now, because the cycle above has already passed through mode 2 and the log must
  // hold one such line.
  const LogLines log;
  // There are five modes and the number wraps: 7 - 5 = 2.
  EXPECT_EQ(rows.InMode(7), "G.G/G..");
  EXPECT_THAT(log.Containing("[native] tree diagnostic mode 2 (no_cull)"), testing::SizeIs(1));
}

TEST(DiagModes, TheEnvironmentChoosesTheDraws) {
  // Either variable takes the place of the default vertex shader, so the top row stays plain in
  // the first two cases. With both set, a draw needs to match just one of them: the bottom row
  // matches by vertex shader and the top one by pixel shader. An entry that is no hash, like x,
  // does no harm to the next. ALL counts in capitals only; in small letters it matches nothing,
  // yet still displaces the default.
  const std::pair<ScopedEnvironment::Variables, const char*> cases[] = {
      {{{"SARN_NATIVE_DIAG_PS", "x,00000000000000EF"}}, "G../MM."},
      {{{"SARN_NATIVE_DIAG_VS", "00000000000000CD"}}, "G../MM."},
      {{{"SARN_NATIVE_DIAG_VS", "00000000000000CD"}, {"SARN_NATIVE_DIAG_PS", "00000000000000AB"}},
       "MM./MM."},
      {{{"SARN_NATIVE_DIAG_VS", "ALL"}}, "MM./MM."},
      {{{"SARN_NATIVE_DIAG_VS", "all"}}, "G../G.."}};
  for (const auto& [environment, expected] : cases) {
    SCOPED_TRACE(testing::PrintToString(environment));
    Rows rows(environment);
    EXPECT_EQ(rows.Look(), "G../G..");
    EXPECT_EQ(rows.InMode(4), expected);
  }
}

TEST(DiagModes, TheSettingForcesAValidModeOnEveryDraw) {
  Rows rows;
  rows.harness().SetCvar("sarn_native_diag_all", "3");
  EXPECT_EQ(rows.Look(), "M../M..");
  // The setting wins over the mode asked for here. That mode 1 is remembered, though, and comes
  // back below once the setting is out of the range 0 to 4.
  EXPECT_EQ(rows.InMode(1), "M../M..");
  for (const char* ignored : {"5", "-1"}) {
    rows.harness().SetCvar("sarn_native_diag_all", ignored);
    EXPECT_EQ(rows.Look(), "GG./G..");
  }
}

TEST(DiagModes, AreFlatOnADeviceWithoutGeometryShaders) {
  Rows rows({}, {.prepare_device = [](SpyDevice& device) {
              device.capabilities.geometryShader = false;
            }});
  rows.harness().SetCvar("sarn_native_diag_all", "3");
  // The letters sample first triangles only, whose shade is the same with and without a primitive
  // index, so the picture matches that of a device with geometry shaders.
  EXPECT_EQ(rows.Look(), "M../M..");
}

// The flat shader tells the two triangles of a square apart by their primitive index, where the
// device lets a pixel shader read it.
TEST(DiagModes, FlatShadesFollowThePrimitiveWhereTheDeviceHasGeometryShaders) {
  constexpr uint32_t kFirstTriangle = 0xFF8C008C;
  // 0.55 + 0.45 * (0x9E3779B1 >> 24) / 255 of full magenta.
  constexpr uint32_t kSecondTriangle = 0xFFD300D3;
  for (const bool geometry : {true, false}) {
    SCOPED_TRACE(geometry ? "geometry shaders" : "none");
    BackendHarness harness(
        {.cvars = {{"sarn_native_diag_all", "3"}}, .prepare_device = [&](SpyDevice& device) {
           // Checks that the device has the feature to begin with; otherwise both rounds would
           // test a device without it.
           ASSERT_TRUE(device.capabilities.geometryShader);
           device.capabilities.geometryShader = geometry;
         }});
    ASSERT_TRUE(harness.initialized());
    PacketBuilder frame(64, 64);
    frame.SetShaders(harness.SolidShaders());
    frame.Clear(kClearColor, kBlack);
    frame.FillRect({0, 0, 16, 16}, kGreen);
    const Picture picture = harness.Show(frame, 64, 64);
    EXPECT_EQ(picture.At(2, 2), kFirstTriangle);
    // This point is past the diagonal, in the second triangle. 0x9E is 158, and 0.55 + 0.45 * 158
    // / 255 is 0.829, which gives 211 or 0xD3. Without the index both triangles count as number 0.
    EXPECT_EQ(picture.At(13, 13), geometry ? kSecondTriangle : kFirstTriangle);
  }
}

// Through the rect-list geometry shader, which must hand each rectangle's number on. The software
// driver admits to fewer geometry-shader inputs than it has, and the layer may say so, and nothing
// else.
TEST(DiagModes, GiveEachRectangleOfADrawItsOwnShade) {
  Rows rows({},
            {.cvars = {{"sarn_native_rect_gs", "true"}}, .prepare_device = [](SpyDevice& device) {
               device.capabilities.maxGeometryInputComponents = 128;
             }});
  rows.harness().SetCvar("sarn_native_diag_all", "3");
  PacketBuilder frame(64, 64);
  frame.Clear(kClearColor, kBlack);
  frame.SetShaders(kBottom);
  // Three corners each of {0, 0, 16, 16}, {16, 0, 32, 16} and {32, 0, 48, 16}.
  std::vector<uint8_t> corners(9 * 8);
  game::VertexPacker packer(corners.data());
  for (const float left : {0, 16, 32}) {
    // Top left, top right and bottom left. The fourth corner is left to the geometry shader, and
    // the full squares expected at the end prove that it was added.
    for (const auto& [x, y] : {std::pair{left, 0.f}, {left + 16, 0.f}, {left, 16.f}}) {
      const Float4 clip = frame.Clip(x, y);
      packer.Put(game::VertexType::kFloat2, clip[0], clip[1]);
    }
  }
  native::DrawCommand rects;
  Declare(rects, {{0, 0, game::VertexType::kFloat2, game::VertexUsage::kPosition}});
  rects.primitive = native::kRectList;
  rects.count = 9;
  rects.inline_data = true;
  rects.inline_vertex_offset = frame.Append(corners);
  rects.inline_vertex_bytes = corners.size();
  rects.streams[0] = {.size = static_cast<uint32_t>(corners.size()), .stride = 8, .endian = 2};
  frame.Draw(rects);

  testing::TestPartResultArray complaints;
  Picture picture;
  {
    // Catches failures raised on this thread while the frame is shown. It must be gone before the
    // checks below, or their own failures would land in the list as well.
    const testing::ScopedFakeTestPartResultReporter intercept(&complaints);
    picture = rows.harness().Show(frame, 64, 64);
  }
  for (int i = 0; i < complaints.size(); ++i) {
    EXPECT_THAT(complaints.GetTestPartResult(i).message(),
                testing::HasSubstr("maxGeometryInputComponents"));
  }
  for (uint32_t rect = 0; rect < 3; ++rect) {
    // The product wraps at 32 bits, as it must to agree with the shader. Rectangles 0, 1 and 2 get
    // the top bytes 0, 158 and 60 and so the levels 140, 211 and 167.
    const double shade = 0.55 + ((rect * 2654435761u) >> 24) * (0.45 / 255);
    const auto level = static_cast<uint32_t>(std::lround(shade * 255));
    const auto left = static_cast<int32_t>(16 * rect);
    EXPECT_EQ(picture.RectOf(kBlack | level << 16 | level), (Rect{left, 0, left + 16, 16})) << rect;
  }
}

TEST(PipelineSwitches, TurnOffDepthOrCullingInTwoChannelTargets) {
  constexpr uint32_t kTwoChannels = 4;
  // Unlike a mode, a switch reaches both rows, but only when the target has the two-channel
  // format; the plain Look shows that other targets keep their tests.
  for (const auto& [name, expected] : {std::pair("SARN_NATIVE_NO_DEPTH_16_16", "GG./GG."),
                                       {"SARN_NATIVE_NO_CULL_16_16", "G.G/G.G"}}) {
    Rows rows({{name, std::string()}});
    EXPECT_EQ(rows.Look(), "G../G..");
    EXPECT_EQ(rows.Look(kTwoChannels), expected);
  }
}

TEST(PipelineSwitches, TurnOffTheStencilTest) {
  const auto draw_with_a_test_that_never_passes = [] {
    // A new harness for each call, so that the second one starts with the variable already set.
    BackendHarness harness;
    PacketBuilder frame(64, 64);
    frame.SetShaders(harness.SolidShaders());
    frame.Clear(kClearColor, kBlack);
    frame.Set(kDepthControl, 1);
    frame.FillRect({0, 0, 8, 8}, kGreen);
    return harness.Show(frame, 8, 8).At(0, 0);
  };
  EXPECT_EQ(draw_with_a_test_that_never_passes(), kBlack);
  const ScopedEnvironment environment({{"SARN_NATIVE_NO_STENCIL", std::string()}});
  EXPECT_EQ(draw_with_a_test_that_never_passes(), kGreen);
}

TEST(SkipLists, SettingsDropDrawsWithoutCountingThem) {
  Rows rows;
  // The stray "1" in the first list matches nothing and does not spoil the entry after it. The
  // second list misses three times: AB is too short, ef is in small letters, and CD belongs to a
  // vertex shader.
  for (const auto& [name, list, expected] :
       {std::tuple("sarn_native_skip_ps", "1; 00000000000000AB;", ".../G.."),
        {"sarn_native_skip_ps", "AB 00000000000000ef 00000000000000CD", "G../G.."},
        {"sarn_native_skip_vs", "00000000000000CD", "G../..."}}) {
    const ScopedCvar cvar(name, list);
    EXPECT_EQ(rows.Look(), expected) << list;
    EXPECT_EQ(rows.harness().stats().skipped, 0u);
  }
  // These are the counts of the last frame, where the bottom row was dropped. The top row counts
  // as three draws although only one of its squares can be seen.
  EXPECT_EQ(rows.harness().stats().draws, 3u);
}

TEST(SkipLists, TheEnvironmentAddsToTheSettings) {
  // This Rows dies with the statement, and its variable with it, before the next one is built.
  EXPECT_EQ(Rows({{"SARN_NATIVE_SKIP_VS", std::string("49CD0CC3ED116BB1")}}).Look(), ".../G..");
  Rows rows({{"SARN_NATIVE_SKIP_PS", std::string("00000000000000EF")}});
  EXPECT_EQ(rows.Look(), "G../...");
  rows.harness().SetCvar("sarn_native_skip_ps", "00000000000000AB");
  // The bottom row is still missing: the setting adds to the variable's list instead of replacing
  // it.
  EXPECT_EQ(rows.Look(), ".../...");
}

}  // namespace
}  // namespace sarn::test
