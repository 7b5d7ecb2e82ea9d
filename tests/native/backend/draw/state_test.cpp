// Fixed-function state, constants and textures as they show in the picture.
#include <algorithm>
#include <optional>
#include <utility>

#include "launcher/shaders/constant_loads.h"
#include "native/backend/frame/upload_ring.h"
#include "render_interface/switches.h"
#include "support/files.h"
#include "tests/native/backend/draw/scene.h"
#include "tests/standin/tools/guest_shaders.h"
#include "tests/support/log_lines.h"

namespace sarn::test {
namespace {

using namespace native::xenos_regs;

constexpr uint32_t kStencilTest = 1, kDepthTest = 2, kDepthWrite = 4;
// The compare codes are sets of bits, less 1, equal 2 and greater 4, so kAlways is all three
// together, 7.
constexpr uint32_t kLess = 1, kEqual = 2, kGreater = 4, kAlways = 7;
// The depth compare code starts at bit 4, which makes this 2 | 4 | 1 << 4 = 0x16. The stencil
// compare code starts at bit 8 of the same word.
constexpr uint32_t kDepthLess = kDepthTest | kDepthWrite | kLess << 4;

class State : public Scene {
 protected:
  // Stores one ARGB value as level 0 of a new texture in guest memory. The address is the fetch
  // constant's second word with its low 12 bits masked off. The value is in place before the
  // constant is returned, so a draw can use it at once.
  game::FetchConstant Texel(uint32_t argb) {
    const game::TextureDesc desc = {.swizzle = 0x60A};  // Red from the third byte.
    const game::FetchConstant fetch = harness_.NewTexture(desc);
    game::TextureTiler(desc).WriteLevel(harness_.guest().Bytes(fetch.words[1] & ~0xFFF, 4).data(),
                                        0, &argb);
    return fetch;
  }
};
SARN_FOR_BOTH_HOSTS(State);

// Red at 0.5 hides green at 0.75 where they overlap, which leaves green x 40 to 60. Blue and white
// both tie with red's depth, and a tie fails the less test: blue wins through its offset of
// -0.001, while white has none and leaves red as it was.
TEST_P(State, DepthTestHidesWhatLiesBehindUnlessItIsOffset) {
  frame_.Set(kDepthControl, kDepthLess);
  frame_.FillRect({0, 0, 40, 40}, kRed, 0.5);
  frame_.FillRect({20, 0, 60, 40}, kGreen, 0.75);
  frame_.Set(kModeControl, 1 << 11);
  frame_.SetFloat(kPolyOffsetFrontOffset, -0.001f);
  frame_.FillRect({0, 0, 8, 40}, kBlue, 0.5);
  // Clearing the enable bit has to be enough to end the offset, as the offset register still holds
  // -0.001 when white is drawn.
  frame_.Set(kModeControl, 0);
  frame_.FillRect({8, 0, 16, 40}, kWhite, 0.5);

  const Picture picture = Show();
  EXPECT_EQ(picture.RectOf(kBlue), (Rect{0, 0, 8, 40}));
  EXPECT_EQ(picture.RectOf(kRed), (Rect{8, 0, 40, 40}));
  EXPECT_EQ(picture.RectOf(kGreen), (Rect{40, 0, 60, 40}));
}

// A pipeline without depth has no depth bias of its own to keep: the next one with depth is given
// the bias again, though it has not changed.
TEST_P(State, TheDepthBiasIsSetAgainAfterAPipelineWithoutDepth) {
  frame_.Set(kDepthControl, kDepthLess);
  frame_.FillRect({0, 0, 40, 40}, kRed, 0.5);
  frame_.Set(kModeControl, 1 << 11);
  frame_.SetFloat(kPolyOffsetFrontOffset, -0.001f);
  // Blue lies clear of red: it is here to have the bias set once before the pipeline without depth
  // comes in between.
  frame_.FillRect({48, 0, 64, 16}, kBlue, 0.5);
  frame_.Set(kDepthControl, 0);
  frame_.FillRect({48, 32, 64, 48}, kWhite);
  frame_.Set(kDepthControl, kDepthLess);
  // Green ties with red at 0.5, so it replaces red only if the bias is in force for this draw.
  frame_.FillRect({0, 0, 40, 40}, kGreen, 0.5);
  EXPECT_EQ(Show().RectOf(kGreen), (Rect{0, 0, 40, 40}));
}

// Depth steps of 24-bit depth: an offset of 1/1024 is 16384 of them, less one 1024th.
TEST_P(State, TheDepthBiasSettingsScaleTheGuestsPolygonOffset) {
  const LogLines log;
  harness_.SetCvar("sarn_native_depth_bias_scale", "0.5");
  harness_.SetCvar("sarn_native_depth_slope_scale", "3");
  const auto shown = [&] {
    frame_.Set(kDepthControl, kDepthLess);
    // The offset stays off until red is drawn, so that red lies at exactly 0.5 in both runs of the
    // lambda.
    frame_.Set(kModeControl, 0);
    frame_.FillRect(kSquare, kRed, 0.5);
    frame_.Set(kModeControl, 1 << 11);
    frame_.SetFloat(kPolyOffsetFrontOffset, -1.0f / 1024);
    frame_.SetFloat(kPolyOffsetFrontScale, 32);
    frame_.FillRect(kSquare, kGreen, 0.5);
    return Show().At(20, 20);
  };
  EXPECT_EQ(shown(), kGreen);
  // Half of 16384 steps is 8192. The slope is counted in sixteenths: 32 * 3 / 16 = 6.
  EXPECT_THAT(log.Containing("polygon offset -8192 slope 6: vs"), testing::SizeIs(1));
  // With the bias scaled to nothing, green ties with red and fails the less test. The slope scale
  // cannot help it, since the rectangle has the same depth all over.
  harness_.SetCvar("sarn_native_depth_bias_scale", "0");
  EXPECT_EQ(shown(), kRed);
}

TEST_P(State, ADepthOnlyDrawMarksTheStencilInsideThePassOrInItsOwn) {
  constexpr uint32_t kReplaceOnPass = 2 << 14;
  std::map<std::string, uint32_t> passes;
  // The map keeps the last count for each setting, so the second run with "true" is the one
  // compared with "false".
  for (const char* colorless : {"true", "true", "false"}) {
    harness_.SetCvar("sarn_native_colorless", colorless);
    // The low byte, 5, is the stencil reference. The first draw writes it inside kSquare without
    // touching colour, and red then passes only where the stencil equals 5: x 32 to 48, where the
    // two rectangles meet.
    frame_.Set(kStencilRefMask, 0xFFFF05);
    frame_.Set(kDepthControl, kStencilTest | kAlways << 8 | kReplaceOnPass);
    frame_.Set(kColorMask, 0);
    frame_.FillRect(kSquare, kWhite);
    frame_.Set(kDepthControl, kStencilTest | kEqual << 8);
    frame_.Set(kColorMask, 0xF);
    frame_.FillRect({32, 0, 100, 100}, kRed);

    // The counter is reset right before Show, which runs the frame, so that it holds this frame's
    // passes alone.
    rhi::g_statRenderPasses = 0;
    const Picture picture = Show();
    passes[colorless] = rhi::g_statRenderPasses;
    EXPECT_EQ(picture.RectOf(kRed), (Rect{32, 8, 48, 40}));
    EXPECT_EQ(picture.Count(kWhite), 0u);
  }
  // The setting must not change the picture, only the cost: switched off, the same frame takes two
  // more render passes.
  EXPECT_EQ(passes["false"], passes["true"] + 2);
}

TEST_P(State, BlendingAndTheWriteMaskApply) {
  // The colour factors sit at bits 0 and 8 and the alpha factors in the upper half. There,
  // kKeepAlpha has source factor 0 and destination factor 1, so the alpha already in the target
  // stays.
  constexpr uint32_t kSourceAlpha = 6, kOneMinusSourceAlpha = 7, kKeepAlpha = 0x0100 << 16;
  frame_.FillRect(kSquare, kBlue);
  frame_.Set(kBlendControl[0], kSourceAlpha | kOneMinusSourceAlpha << 8 | kKeepAlpha);
  frame_.Set(kColorMask, 0b1101);
  // Alpha 0x33 is 0.2. Red becomes 0.2 * 255 = 0x33 and blue keeps 0.8 * 255 = 0xCC. Green would
  // become 0x33 too, but the write mask leaves out its bit.
  frame_.FillRect(kSquare, 0x33FFFF00);
  EXPECT_EQ(Show().RectOf(0xFF3300CC), kSquare);
}

TEST_P(State, AlphaTestDiscardsBelowTheReference) {
  const LogLines log;
  // Alpha is 0.25 in the left half of each rectangle and 1 in the right half. A reference of 0.5
  // therefore drops the left half, and one of 0.125 keeps both.
  frame_.SetShaders(harness_.Install("oC0 = float4(c0.rgb, iTexCoord0.x > 0.5 ? 1 : 0.25);"));
  // Bit 3 switches the test on; the low bits hold the compare code.
  frame_.Set(kColorControl, 8 | kGreater);
  frame_.SetFloat(kAlphaRef, 0.5);
  frame_.FillRect(kSquare, kRed);
  frame_.SetFloat(kAlphaRef, 0.125);
  frame_.FillRect({100, 0, 132, 8}, kGreen);

  const Picture picture = Show();
  EXPECT_EQ(picture.RectOf(kRed), (Rect{32, 8, 48, 40}));
  EXPECT_EQ(picture.At(20, 20), kBlack);
  // This finds just the left half of the second rectangle, whose alpha of 0.25 is written as 0x40.
  // The right half has the same colour with full alpha.
  EXPECT_EQ(picture.RectOf(0x4000FF00), (Rect{100, 0, 116, 8}));
  EXPECT_EQ(log.Containing("alpha test function 4 first seen (ref 0.5,").size(), 1u);
}

TEST_P(State, ScissorCutsDrawsUnlessItIsEmptyOrSwitchedOff) {
  // This scissor runs from x 20 to 20 and so is empty. It must count as no scissor: blue has to
  // fill the whole screen for the sum of red and blue below to reach every texel.
  frame_.SetScissor({20, 20, 20, 40});
  frame_.FillRect(kScreen, kBlue);
  frame_.SetScissor(kSquare);
  frame_.FillRect(kScreen, kRed);
  const Picture picture = Show();
  EXPECT_EQ(picture.RectOf(kRed), kSquare);
  EXPECT_EQ(picture.Count(kRed) + picture.Count(kBlue), picture.texels.size());

  // The last scissor set is still kSquare, yet with the switch off green must reach all of the
  // screen.
  harness_.SetCvar("sarn_native_scissor", "false");
  frame_.FillRect(kScreen, kGreen);
  EXPECT_EQ(Show().RectOf(kGreen), kScreen);
}

TEST_P(State, TheViewportPlacesAndFlipsThePicture) {
  const Rect top_left_quarter = {0, 0, 640, 360};
  frame_.SetViewport(100, 40, 80, 80);
  frame_.FillRect(top_left_quarter, kRed);
  // A negative height starts at the bottom, y 120, and goes up. The rectangle covers the upper
  // half of its 80 lines, which flipped is y 120 up to 80. Upright, the same half was y 40 to 80.
  frame_.SetViewport(100, 120, 80, -80);
  frame_.FillRect(top_left_quarter, kGreen);
  const Picture picture = Show();
  EXPECT_EQ(picture.RectOf(kRed), (Rect{100, 40, 140, 80}));
  EXPECT_EQ(picture.RectOf(kGreen), (Rect{100, 80, 140, 120}));
}

TEST_P(State, WithoutTheViewportTransformPositionsArePixels) {
  // The position comes from c1 and the texture coordinate alone, so the rectangle given to
  // FillRect does not matter and is left empty.
  frame_.SetShaders(
      harness_.Install("oPos = float4(c1.xy + c1.zw * iTexCoord0.xy, 0, 1);", "oC0 = c0;"));
  frame_.Set(kViewportControl, 0);
  frame_.SetVertexConstant(1, {16, 8, 32, 32});
  frame_.FillRect({}, kRed);
  // With centres at whole coordinates, an edge just short of one still covers that pixel.
  frame_.Set(kVertexControl, 0);
  // The edges are x 99.25 and 131.25. Centres at whole coordinates give pixels 100 to 131; centres
  // at halves would give 99 to 130, so the expected rectangle tells the two apart.
  frame_.SetVertexConstant(1, {99.25, 7.25, 32, 32});
  frame_.FillRect({}, kGreen);
  const Picture picture = Show();
  EXPECT_EQ(picture.RectOf(kRed), kSquare);
  EXPECT_EQ(picture.RectOf(kGreen), (Rect{100, 8, 132, 40}));
}

TEST_P(State, OneCullBitCullsAndBothCullNothing) {
  // DrawRect winds clockwise on the screen.
  constexpr uint32_t kCullFront = 1, kCullBack = 2, kFrontClockwise = 4;
  // Without kFrontClockwise the clockwise rectangle is a back face, so culling fronts keeps it and
  // culling backs drops it. With the bit it is a front face and kCullFront drops it. Both cull
  // bits together would leave nothing, but here they mean no culling.
  const std::pair<uint32_t, bool> cases[] = {{kCullFront, true},
                                             {kCullBack, false},
                                             {kCullFront | kFrontClockwise, false},
                                             {kCullFront | kCullBack, true}};
  for (const auto& [mode, drawn] : cases) {
    frame_.Set(kModeControl, mode);
    frame_.FillRect(kSquare, kRed);
    EXPECT_EQ(Show().Count(kRed) != 0, drawn) << mode;
  }
}

// A draw keeps the previous draw's pipeline while the words that decide it are unchanged, so each
// word on its own must lead to another one.
TEST_P(State, EachWordOfThePipelineStateOnItsOwnGivesAnotherPipeline) {
  constexpr uint32_t kBlend = 6 | 7 << 8, kAlphaToCoverage = 1 << 4, kPolygonOffsetFront = 1 << 11;
  const std::pair<Register, uint32_t> changes[] = {
      {kDepthControl, kDepthLess},         {kBlendControl[0], kBlend},
      {kBlendControl[1], kBlend},          {kBlendControl[2], kBlend},
      {kBlendControl[3], kBlend},          {kColorMask, 0b0111},
      {kStencilRefMask, 0xFFFF05},         {kStencilRefMaskBack, 0xFFFF06},
      {kModeControl, kPolygonOffsetFront}, {kColorControl, kAlphaToCoverage}};
  frame_.FillRect(kSquare, kRed);
  // No word is set back, so each draw differs from the one before in exactly one word. A word
  // missing from the comparison would leave new_pipelines one short of draws.
  for (const auto& [reg, value] : changes) {
    frame_.Set(reg, value);
    frame_.FillRect(kSquare, kRed);
  }
  Show();
  EXPECT_EQ(harness_.stats().draws, std::size(changes) + 1);
  EXPECT_EQ(harness_.stats().new_pipelines, std::size(changes) + 1);
}

TEST_P(State, EachTargetGetsItsOutputAtItsOwnScale) {
  // The second output is red with its channels swapped to blue, at a quarter of its strength.
  frame_.SetShaders(harness_.Install("oC0 = c0; oC1 = c0.bgra * 0.25;"));
  frame_.SetColorTarget(1, 0x400);
  // The 2 at bit 20 is an exponent: the output is scaled by 2 to the power 2, which brings the
  // quarter back to full blue.
  frame_.Set(kColorInfo[1], 0x400 | 2 << 20);
  frame_.FillRect(kSquare, kRed);
  // The harness is called directly, since Scene's Show would add a Clear before the second
  // picture. That picture must show what this frame left at 0x400.
  EXPECT_EQ(harness_.Show(frame_).RectOf(kRed), kSquare);
  frame_.SetColorTarget(0, 0x400);
  EXPECT_EQ(harness_.Show(frame_).RectOf(kBlue), kSquare);
}

TEST_P(State, ShadersThatShareAConstantBlockEachGetTheirOwnRegisters) {
  const Shaders high = harness_.Install("oC0 = c255;");
  // A use gives the number of registers and then ranges of first register and length. {250, 6}
  // covers c250 to c255, and {3, 0} is an empty range that must do no harm. The draws keep
  // pointers to these locals, so they have to live until Show.
  const native::ConstantUse first = {1, {{0, 1}}}, last = {256, {{3, 0}, {250, 6}}};
  frame_.SetPixelConstant(255, ColorOf(kBlue));
  frame_.DrawRect({0, 0, 8, 8}).ps_constants = &first;
  frame_.DrawRect({8, 0, 16, 8}).ps_constants = &first;
  frame_.SetShaders(high);
  // c255 is outside the range of the first two draws, so this draw cannot make do with the
  // constants uploaded for them.
  frame_.DrawRect(kSquare).ps_constants = &last;
  const Picture picture = Show();
  EXPECT_EQ(picture.RectOf(kRed), (Rect{0, 0, 16, 8}));
  EXPECT_EQ(picture.RectOf(kBlue), kSquare);
}

TEST_P(State, ShadersRewrittenForPhonesFindTheirConstantsInAnyUploadChunk) {
  // Puts a shader through the constant load rewriting and stores its SPIR-V in the harness folder.
  // The number in the file name is the hash by which SetShaders({1, 1}) asks for it, so both files
  // are written before the frame is shown.
  const auto install = [&](Stage stage, const char* source, const char* file) {
    std::string hlsl = loader::SplitTwoFloatLoads(TranslateShader({stage, source}));
    ASSERT_TRUE(loader::RewriteConstantLoads(hlsl, nullptr));
    ASSERT_TRUE(WriteFileBytes(harness_.folder() / "spirv" / file, CompileHlsl(stage, hlsl)));
  };
  install(Stage::kVertex, "oPos = iPosition0 * c2;", "vs_0000000000000001.spv");
  install(Stage::kPixel, "oC0 = c0;", "ps_0000000000000001.spv");
  const native::ConstantUse vertex_use = {3, {{2, 1}}}, pixel_use = {1, {{0, 1}}};
  frame_.SetShaders({1, 1});
  // The x of -1 mirrors the picture: the first rectangle, x 1272 to 1280, must appear at 0 to 8. A
  // draw that misses its vertex constants cannot land there.
  frame_.SetVertexConstant(2, {-1, 1, 1, 1});

  // The second draw's vertices fill the first chunk, where the vertex constants stay.
  constexpr uint32_t kPadding = 40 << 20;
  const uint32_t colors[] = {kRed, kGreen, kBlue};
  for (int32_t i = 0; i < 3; ++i) {
    // The colour, a pixel constant, changes with every draw while c2 stays the same. The third
    // draw thus needs its two constant blocks from different chunks.
    native::DrawCommand& draw = frame_.FillRect({1272 - 8 * i, 0, 1280 - 8 * i, 8}, colors[i]);
    draw.vs_constants = &vertex_use;
    draw.ps_constants = &pixel_use;
    if (i < 2) draw.inline_vertex_bytes = kPadding;
  }
  // The first two draws claim 40 MiB of inline vertices each, far more than they have. These bytes
  // at the end of the frame give the claims something to read.
  frame_.Append(std::vector<uint8_t>(kPadding));
  const Picture picture = Show();
  for (int32_t i = 0; i < 3; ++i)
    EXPECT_EQ(picture.RectOf(colors[i]), (Rect{8 * i, 0, 8 * i + 8, 8}));
}

TEST_P(State, FetchSlotsHaveTheirTextureScaleOrABlankOne) {
  frame_.SetShaders(
      harness_.Install("oC0 = tfetch2D(0, iTexCoord0.xy) + tfetch2D(31, iTexCoord0.xy);"
                       "oC0.rgb += tfetch3D(1, c0.xyz).rgb + tfetchCube(2, c0.xyz).rgb;"));
  // No slot is set yet, so all four fetches read blanks and add up to black. Slots 1 and 2 stay
  // empty throughout and must add nothing to the later draws.
  frame_.DrawRect({0, 0, 8, 8});
  frame_.SetTexture(0, Texel(kGreen));
  frame_.DrawRect({8, 0, 16, 8});
  game::FetchConstant times_four = Texel(0xFF110000);
  // An exponent of 2 at bit 13 scales what is fetched by 4, so 0x11 reads as 0x44.
  times_four.words[3] |= 2 << 13;
  frame_.SetTexture(31, times_four);
  frame_.DrawRect({16, 0, 24, 8});
  // An empty constant must bring back the blank, or green would remain in the last rectangle.
  frame_.SetTexture(0, {});
  frame_.DrawRect({24, 0, 32, 8});

  const Picture picture = Show();
  EXPECT_EQ(picture.At(4, 4), kBlack);
  EXPECT_EQ(picture.At(12, 4), kGreen);
  EXPECT_EQ(picture.At(20, 4), 0xFF44FF00);
  EXPECT_EQ(picture.At(28, 4), 0xFF440000);
}

// Made before the scene, whose backend makes the textures.
struct BlankTextureList {
  std::vector<std::pair<rhi::RenderTexture*, uint32_t>> blanks_;  // With their layers.
};

// The blank textures of empty fetch slots, given memory that the device left holding ones.
class BlankTextures : protected BlankTextureList, public Scene {
 protected:
  // The hook runs while Scene is still being built, so it may use blanks_, whose base comes first,
  // but no member of BlankTextures itself.
  BlankTextures()
      : Scene({.prepare_device = [this](SpyDevice& device) {
          device.after_texture = [this](rhi::RenderTexture& texture,
                                        const rhi::RenderTextureDesc& desc) {
            if (desc.width == 1 && desc.height == 1 && desc.format == rhi::RenderFormat::R8_UNORM) {
              blanks_.emplace_back(&texture, desc.arraySize);
            }
          };
        }}) {
    // Textures made from here on are not blanks and must not be collected.
    harness_.device().after_texture = nullptr;
  }

  // Fills the blank textures with ones before the first frame is recorded.
  void SpoilBeforeTheFirstFrame() {
    ones_ = native::MappedBuffer::Create(harness_.device(), 256, rhi::RenderBufferFlags::VERTEX);
    ASSERT_TRUE(ones_);
    std::fill_n(ones_->data, 256, 0xFF);
    // The copies are recorded ahead of the frame's own commands, so whatever the backend does to
    // zero its blanks comes after the ones and has to overwrite them.
    harness_.around_execute = [this](rhi::RenderCommandList& list, const auto& execute) {
      using Location = rhi::RenderTextureCopyLocation;
      // The exchange empties the list, so later command lists do not spoil the textures again.
      for (const auto& [texture, layers] : std::exchange(blanks_, {})) {
        list.barrier(rhi::RenderBarrierStages::COPY, texture, rhi::RenderTextureLayout::COPY_DEST);
        for (uint32_t layer = 0; layer < layers; ++layer) {
          list.copyTextureRegion(Location::Subresource(texture, 0, layer),
                                 Location::PlacedFootprint(
                                     ones_->buffer.get(), rhi::RenderFormat::R8_UNORM, 1, 1, 1, 1));
        }
      }
      execute(list);
    };
  }

  // A member, because the copies read the buffer long after SpoilBeforeTheFirstFrame has returned.
  std::optional<native::MappedBuffer> ones_;
};
SARN_FOR_BOTH_HOSTS(BlankTextures);

TEST_P(BlankTextures, AreZeroWhateverTheDeviceLeftInThem) {
  // One blank for each kind of fetch in the shader below: 2D, 3D and cube.
  ASSERT_EQ(blanks_.size(), 3u);
  SpoilBeforeTheFirstFrame();
  frame_.SetShaders(harness_.Install(
      "oC0 = tfetch2D(0, iTexCoord0.xy) + tfetch3D(1, c0.xyz) + tfetchCube(2, c0.xyz);"));
  frame_.DrawRect(kSquare);
  EXPECT_EQ(Show().At(20, 20), kBlack);
}

TEST_P(State, SamplingAfterAResolveSeesWhatWasResolved) {
  frame_.SetShaders(harness_.TexturedShaders());
  const game::FetchConstant texture = harness_.NewTexture({.width = 1280, .height = 720});
  frame_.SetTexture(0, texture);
  // Sampling before any resolve makes the backend use the texture as it is in guest memory first,
  // so a copy kept from then would show up as a wrong colour.
  frame_.DrawRect(kSquare);
  for (const uint32_t color : {kRed, kGreen}) {
    frame_.Clear(kClearColor, color);
    frame_.Resolve(texture);
    // Black wipes the squares drawn earlier, so the picture shows the last draw alone. Red there
    // would mean that the second resolve went unseen.
    frame_.Clear(kClearColor, kBlack);
    frame_.DrawRect(kSquare);
  }
  EXPECT_EQ(Show().RectOf(kGreen), kSquare);
}

}  // namespace
}  // namespace sarn::test
