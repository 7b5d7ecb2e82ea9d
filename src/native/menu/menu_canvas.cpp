/*
 * Wraps one Dear ImGui context that turns a batch of input and a build callback into draw data.
 * Each method that touches the context makes it current for its own scope and then puts the former
 * one back. The font atlas is built in the constructor, offered by TakeFontAtlas, and withheld
 * once SetFontTexture has run.
 */
#include "native/menu/menu_canvas.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>

namespace sarn::native::menu {
namespace {

// A height of 1080 gives a scale of 1.5 and a font of 22.5 pixels; heights below 720 stay at 1.
constexpr float kUnscaledHeight = 720;
constexpr float kFontPixels = 15;

class CurrentContext {
 public:
  explicit CurrentContext(ImGuiContext* context) { ImGui::SetCurrentContext(context); }
  CurrentContext(const CurrentContext&) = delete;
  ~CurrentContext() {
    // If no context was current before, the canvas's own one stays current.
    if (previous_) ImGui::SetCurrentContext(previous_);
  }

 private:
  // This initializer runs before the constructor's body, so it sees the context that was current
  // before the switch.
  ImGuiContext* const previous_ = ImGui::GetCurrentContext();
};

// By menu::Key.
constexpr std::array kKeys = {ImGuiKey_UpArrow,    ImGuiKey_DownArrow, ImGuiKey_LeftArrow,
                              ImGuiKey_RightArrow, ImGuiKey_Enter,     ImGuiKey_Space,
                              ImGuiKey_Tab};

ImGuiKey ToImGui(Key key) {
  const auto index = static_cast<size_t>(key);
  // kKeys must keep the order of menu::Key. A value past its end becomes ImGuiKey_None.
  return index < kKeys.size() ? kKeys[index] : ImGuiKey_None;
}

struct InputFeeder {
  ImGuiIO& io;
  void operator()(MouseMove move) const { io.AddMousePosEvent(move.x, move.y); }
  void operator()(MouseButton change) const { io.AddMouseButtonEvent(change.button, change.down); }
  void operator()(MouseWheel wheel) const { io.AddMouseWheelEvent(0, wheel.notches); }
  void operator()(KeyChange change) const { io.AddKeyEvent(ToImGui(change.key), change.down); }
};

// The pointer leaves first, so that releasing a button does not click what it was held on.
void ReleaseEverything(ImGuiIO& io) {
  // Dear ImGui takes -FLT_MAX as no mouse position at all.
  io.AddMousePosEvent(-FLT_MAX, -FLT_MAX);
  for (int button = 0; button < ImGuiMouseButton_COUNT; ++button) {
    io.AddMouseButtonEvent(button, false);
  }
  for (const ImGuiKey key : kKeys) io.AddKeyEvent(key, false);
}

void Feed(ImGuiIO& io, const MenuInput::Batch& batch) {
  // Releases that happened while the menu was closed were not recorded, so a button or key could
  // otherwise seem held after reopening. This must come before the batch's new events.
  if (batch.reopened) ReleaseEverything(io);
  for (const Input& input : batch.inputs) std::visit(InputFeeder{io}, input);
}

}  // namespace

MenuCanvas::MenuCanvas(uint32_t height) : scale_(std::max(height / kUnscaledHeight, 1.0f)) {
  IMGUI_CHECKVERSION();
  context_ = ImGui::CreateContext();
  const CurrentContext current(context_);
  ImGuiIO& io = ImGui::GetIO();
  // Null names keep Dear ImGui from writing its own files.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;

  ImFontConfig font;
  font.SizePixels = kFontPixels * scale_;
  io.Fonts->AddFontDefault(&font);
  // Asking for the pixels builds the atlas, which the first frame needs.
  uint8_t* pixels = nullptr;
  io.Fonts->GetTexDataAsRGBA32(&pixels, nullptr, nullptr);

  ImGui::StyleColorsDark();
  ImGuiStyle& style = ImGui::GetStyle();
  style.WindowRounding = 6;
  style.FrameRounding = 4;
  // Scaling comes last so that it covers the roundings set above: at 1.5, a window rounding of 6
  // becomes 9.
  style.ScaleAllSizes(scale_);
}

MenuCanvas::~MenuCanvas() { ImGui::DestroyContext(context_); }

ImDrawData* MenuCanvas::Frame(uint32_t width, uint32_t height, const MenuInput::Batch& input,
                              const std::function<void()>& build) {
  const CurrentContext current(context_);
  ImGuiIO& io = ImGui::GetIO();
  // The step is fixed, so Dear ImGui's timing follows the number of frames drawn, not the clock.
  io.DeltaTime = 1.0f / 60;
  io.DisplaySize = {static_cast<float>(width), static_cast<float>(height)};
  // NewFrame processes the queued events, so feeding them later would delay them by a frame.
  Feed(io, input);
  ImGui::NewFrame();
  build();
  ImGui::Render();
  return ImGui::GetDrawData();
}

bool MenuCanvas::TakeFontAtlas(const uint8_t** pixels, int* width, int* height) {
  if (font_uploaded_) return false;
  const CurrentContext current(context_);
  uint8_t* rgba = nullptr;
  // The atlas keeps ownership of the pixels; the caller only borrows them.
  ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&rgba, width, height);
  *pixels = rgba;
  return true;
}

void MenuCanvas::SetFontTexture(uint32_t id) {
  const CurrentContext current(context_);
  // A pointer or an integer, depending on the version of Dear ImGui.
  ImGui::GetIO().Fonts->SetTexID(std::bit_cast<ImTextureID>(uint64_t{id}));
  // From here on TakeFontAtlas returns false, which ends the uploads.
  font_uploaded_ = true;
}

}  // namespace sarn::native::menu
