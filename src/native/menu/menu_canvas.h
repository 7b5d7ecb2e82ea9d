#pragma once

#include <cstdint>
#include <functional>

#include "native/menu/menu_input.h"

struct ImDrawData;
struct ImGuiContext;

namespace sarn::native::menu {

// The menu's own Dear ImGui context, apart from the SDK's, with its font. Every call leaves the
// current context as it found it. Render thread only.
class MenuCanvas {
 public:
  // The screen's height fixes the scale for good, since the font is rasterised only once.
  explicit MenuCanvas(uint32_t height);
  MenuCanvas(const MenuCanvas&) = delete;
  ~MenuCanvas();

  float scale() const { return scale_; }

  // One ImGui frame: feeds it the input, lets `build` add the widgets and returns what to draw.
  ImDrawData* Frame(uint32_t width, uint32_t height, const MenuInput::Batch& input,
                    const std::function<void()>& build);

  bool TakeFontAtlas(const uint8_t** pixels, int* width, int* height);
  void SetFontTexture(uint32_t id);

 private:
  const float scale_;
  ImGuiContext* context_ = nullptr;
  bool font_uploaded_ = false;
};

}  // namespace sarn::native::menu
