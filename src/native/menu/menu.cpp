/*
 * Connects input, drawing and stored settings through one process-wide menu. Input functions push
 * events into a queue from any thread, and the render thread takes the whole batch in Frame. Frame
 * creates the canvas when something is first shown, so the font functions have nothing to work on
 * before then.
 */
#include "native/menu/menu.h"

#include <imgui.h>
#include <quor/cvar.h>

#include <optional>

#include "base/environment.h"
#include "base/log.h"
#include "native/menu/menu_canvas.h"
#include "native/menu/settings_file.h"
#include "native/menu/settings_window.h"
#include "native/menu/touch_controls.h"

namespace sarn::native::menu {
namespace {

struct Menu {
  MenuInput input;
  std::optional<MenuCanvas> canvas;  // From the first frame that shows something.
};

// Never destroyed: input and render threads may still run while the process exits.
Menu& ProcessMenu() {
  static Menu& menu = *new Menu;
  return menu;
}

bool SettingsIgnored() { return EnvironmentHas("SARN_IGNORE_SETTINGS"); }

void ShowSettings(Menu& menu, uint32_t fps, double ms_per_frame) {
  const SettingsWindowResult result = BuildSettingsWindow(menu.canvas->scale(), fps, ms_per_frame);
  // Settings are saved in the frame that changed them, without waiting for the menu to close.
  if (result.changed) SaveSettings(SettingsPath());
  if (result.closed) menu.input.Close();
}

}  // namespace

void OnEscape() { ProcessMenu().input.Toggle(); }
bool IsOpen() { return ProcessMenu().input.IsOpen(); }
void OnMouseMove(float x, float y) { ProcessMenu().input.Push(MouseMove{x, y}); }
void OnMouseButton(int button, bool down) { ProcessMenu().input.Push(MouseButton{button, down}); }
void OnMouseWheel(float notches) { ProcessMenu().input.Push(MouseWheel{notches}); }
void OnKey(Key key, bool down) { ProcessMenu().input.Push(KeyChange{key, down}); }

ImDrawData* Frame(uint32_t width, uint32_t height, uint32_t fps, double ms_per_frame) {
  const bool touch_visible = touch::Visible();
  // Read once, so that a toggle from another thread cannot change the answer halfway through the
  // frame.
  const bool open = IsOpen();
  // Returning here leaves queued input untaken and creates no canvas.
  if (!touch_visible && !open) return nullptr;
  Menu& menu = ProcessMenu();
  // The height of the first visible frame fixes the scale; later sizes change only the display
  // area.
  if (!menu.canvas) menu.canvas.emplace(height);
  return menu.canvas->Frame(width, height, menu.input.Take(), [&] {
    if (open) ShowSettings(menu, fps, ms_per_frame);
    if (touch_visible) touch::Draw(ImGui::GetForegroundDrawList(), width, height);
  });
}

bool TakeFontAtlas(const uint8_t** pixels, int* width, int* height) {
  std::optional<MenuCanvas>& canvas = ProcessMenu().canvas;
  // Before the canvas exists this returns false and leaves the outputs alone.
  return canvas && canvas->TakeFontAtlas(pixels, width, height);
}

void SetFontTexture(uint32_t id) {
  if (std::optional<MenuCanvas>& canvas = ProcessMenu().canvas) canvas->SetFontTexture(id);
}

void LoadSettings() {
  if (!SettingsIgnored()) ApplySettings(SettingsPath());
}

void TestSet(const std::string& name, const std::string& value) {
  SARN_LOG_INFO("[native] menu test: {} = {}", name, value);
  quor::cvar::SetFlagByName(name, value);
  // The cvar has already changed by now; ignoring settings only keeps it out of the file.
  if (SettingsIgnored()) return;
  if (SaveSettings(SettingsPath())) SARN_LOG_INFO("[native] menu test: saved");
}

}  // namespace sarn::native::menu
