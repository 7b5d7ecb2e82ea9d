// The blit, the frame counter and the menu, drawn onto a stand-in for the window's image.
#include <imgui.h>

#include "tests/native/backend/draw/scene.h"

namespace sarn::test {
namespace {

using rhi::RenderCommandList;

// The window's texture is created without naming a format; what is passed to the overlays has to
// agree with it, as a pipeline's colour format must match its target.
constexpr auto kFormat = rhi::RenderFormat::R8G8B8A8_UNORM;

class Overlays : public Scene {
 protected:
  static constexpr uint32_t kWidth = 320, kHeight = 180;

  Overlays() {
    window_ = harness_.gpu().device().createTexture(
        {.width = kWidth, .height = kHeight, .flags = rhi::RenderTextureFlags::RENDER_TARGET});
    const rhi::RenderTexture* attachment = window_.get();
    framebuffer_ = harness_.gpu().device().createFramebuffer({&attachment, nullptr, 1});
  }

  // Executes the frame, then draws onto a white window.
  Picture Window(const BackendHarness::AfterExecute& draw) {
    // The overlay is recorded after the frame's own commands. The target, viewport and scissor are
    // bound here first, and the clear to white lets tests count the pixels that an overlay left
    // alone.
    harness_.Submit(frame_.packet(), [&](RenderCommandList& list, uint32_t presented) {
      const rhi::RenderViewport viewport = {0, 0, kWidth, kHeight};
      const rhi::RenderRect scissor = {0, 0, kWidth, kHeight};
      list.barrier(rhi::RenderBarrierStages::GRAPHICS, window_.get(),
                   rhi::RenderTextureLayout::COLOR_WRITE);
      list.setFramebuffer(framebuffer_.get());
      list.setViewports(&viewport, 1);
      list.setScissors(&scissor, 1);
      list.clearColor(0, {1, 1, 1, 1});
      draw(list, presented);
    });
    // The pixels can be read only once the GPU has run the list.
    harness_.Finish();
    return harness_.Read(*window_);
  }

  std::unique_ptr<rhi::RenderTexture> window_;
  // Declared after the window's texture, so it is destroyed before the texture it refers to.
  std::unique_ptr<rhi::RenderFramebuffer> framebuffer_;
};
SARN_FOR_BOTH_HOSTS(Overlays);

TEST_P(Overlays, BlitStretchesThePresentedPictureAndMakesItOpaque) {
  frame_.FillRect(kSquare, 0x20FF0000);
  frame_.Present(harness_.NewTexture({.width = 1280, .height = 720}));
  const Picture picture = Window([&](RenderCommandList& list, uint32_t presented) {
    harness_.backend().Blit(&list, presented, kFormat);
  });
  // The window is a quarter of 1280 by 720 each way, so the square from 16, 8 to 48, 40 lands on
  // 4, 2 to 12, 10. Its alpha of 0x20 must have become 0xFF to match kRed.
  EXPECT_EQ(picture.RectOf(kRed), (Rect{4, 2, 12, 10}));
  // All but the 64 red pixels are black, so no white of the cleared window shows through.
  EXPECT_EQ(picture.Count(kBlack), kWidth * kHeight - 8 * 8);
}

TEST_P(Overlays, TheCounterShowsTheLastFourDigitsWithoutLeadingZeros) {
  // 0x66 is 102, or 40% of the white beneath: the look of the counter's panel where no segment is
  // lit.
  constexpr uint32_t kX = 8, kY = 10, kScale = 2, kShaded = 0xFF666666;
  // A point inside each segment, and the segments of each character, by their usual letters.
  const std::pair<uint32_t, uint32_t> points[] = {{7, 1},  {12, 7}, {12, 17}, {7, 22},
                                                  {1, 17}, {1, 7},  {7, 12}};
  const std::map<std::string, char> characters = {{"", ' '},        {"abcdef", '0'}, {"bc", '1'},
                                                  {"abdeg", '2'},   {"abcdg", '3'},  {"bcfg", '4'},
                                                  {"acdfg", '5'},   {"acdefg", '6'}, {"abc", '7'},
                                                  {"abcdefg", '8'}, {"abcdfg", '9'}};
  // A lone zero is still shown, zeros inside a number stay, and 12345 keeps only its last four
  // digits.
  const std::pair<uint32_t, std::string> cases[] = {
      {0, "   0"}, {107, " 107"}, {12345, "2345"}, {6089, "6089"}};
  for (const auto& [value, text] : cases) {
    const Picture picture = Window([&](RenderCommandList& list, uint32_t) {
      harness_.backend().DrawCounter(&list, value, kX, kY, kScale, kFormat);
    });
    std::string shown;
    for (uint32_t cell = 0; cell < 4; ++cell) {
      std::string lit;
      for (size_t i = 0; i < std::size(points); ++i) {
        const auto [x, y] = points[i];
        // Cells are 18 units apart after a margin of 4. The middle segment of the second cell is
        // read at x = 8 + (4 + 18 + 7) * 2 = 66 and y = 10 + (4 + 12) * 2 = 42. Letters are added
        // in alphabetical order, as the keys of the map need.
        if (picture.At(kX + (4 + 18 * cell + x) * kScale, kY + (4 + y) * kScale) != kShaded)
          lit += 'a' + i;
      }
      // An unknown pattern becomes a question mark, so the comparison prints what was seen instead
      // of at() throwing.
      shown += characters.contains(lit) ? characters.at(lit) : '?';
    }
    EXPECT_EQ(shown, text);
    // The panel is 4 + 4 * 18 = 76 units wide and 32 high. No pixel inside it may be pure white,
    // lit segments included.
    EXPECT_EQ(picture.Count(kWhite), kWidth * kHeight - 76 * 32 * kScale * kScale);
  }
}

TEST_P(Overlays, TheMenuIsDrawnWithItsAtlasInsideItsClipRectangles) {
  const std::unique_ptr<ImGuiContext, void (*)(ImGuiContext*)> context(ImGui::CreateContext(),
                                                                       ImGui::DestroyContext);
  ImDrawList list(ImGui::GetDrawListSharedData());
  // Gives the list its first draw command, which PushClipRect and PrimReserve expect to find.
  list._ResetForNewFrame();
  // Each quad covers the whole window, so the clip rectangle alone decides what is seen. Both
  // corners share one u, so a quad takes a single colour from the atlas.
  const auto fill = [&](ImVec2 from, ImVec2 to, float u, ImU32 tint) {
    list.PushClipRect(from, to);
    list.PrimReserve(6, 4);
    list.PrimRectUV({0, 0}, {400, 400}, {u, 0.5}, {u, 0.5}, tint);
    list.PopClipRect();
  };
  // The negative corner must be cut to 0, 0. Cyan times the yellow texel gives green.
  fill({-50, -50}, {20, 10}, 0, IM_COL32(0, 255, 255, 255));
  // Cut to the window, this leaves 20 by 80 pixels. Black at 51 / 255, or 20%, over white gives
  // 204, which is 0xCC. A u of 1 must clamp to the black texel; wrapping round would fetch the
  // yellow one.
  fill({300, 100}, {900, 900}, 1, IM_COL32(255, 255, 255, 51));
  // Wholly to the right of the window, so it must paint nothing.
  fill({400, 0}, {500, 100}, 0, IM_COL32_BLACK);
  // A command with a callback carries no geometry, and the backend must pass over it without
  // calling it.
  list.AddCallback([](const ImDrawList*, const ImDrawCmd*) { FAIL(); }, nullptr);
  ImDrawData data;
  data.DisplaySize = {kWidth, kHeight};
  data.CmdLists.push_back(&list);
  data.TotalVtxCount = list.VtxBuffer.Size;
  const auto menu = [&](RenderCommandList& commands, uint32_t) {
    harness_.backend().DrawMenu(&commands, &data, kFormat);
  };
  EXPECT_EQ(Window(menu).Count(kWhite), kWidth * kHeight) << "there is no atlas yet";

  const uint8_t yellow_and_black[] = {255, 255, 0, 255, 0, 0, 0, 255};
  harness_.font_atlas = {yellow_and_black, 2, 1};
  // The second frame must look the same with the atlas already in place.
  for (int frame = 0; frame < 2; ++frame) {
    const Picture picture = Window(menu);
    EXPECT_EQ(picture.RectOf(kGreen), (Rect{0, 0, 20, 10}));
    EXPECT_EQ(picture.RectOf(0xFFCCCCCC), (Rect{300, 100, 320, 180}));
    EXPECT_EQ(picture.Count(kWhite), kWidth * kHeight - 20 * 10 - 20 * 80);
  }
  EXPECT_NE(harness_.font_descriptor, 0u);
}

}  // namespace
}  // namespace sarn::test
