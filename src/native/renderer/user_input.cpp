/*
 * Forwards window events: hotkeys raise a request or cycle the diagnostic mode, while menu keys
 * and the mouse go to the menu's free functions.
 */
#include "native/renderer/user_input.h"

#include "base/log.h"
#include "native/backend/frame/diag_mode.h"
#include "native/menu/menu.h"

namespace sarn::native {

// OnMenuKey casts one enum to the other by value, so both must number their keys alike. A key
// inserted before kNextWidget in one of them alone stops the build here.
static_assert(static_cast<int>(platform::MenuKey::kNextWidget) ==
              static_cast<int>(menu::Key::kNextWidget));

void UserInput::OnHotkey(platform::Hotkey key) {
  switch (key) {
    case platform::Hotkey::kReplay:
      return requests_.replay.Raise();
    case platform::Hotkey::kDump:
      return requests_.dump.Raise();
    case platform::Hotkey::kScreenshot:
      return requests_.screenshot.Raise();
    case platform::Hotkey::kDiagMode:
      return CycleDiagMode();
  }
}

void UserInput::OnMenuToggle() { menu::OnEscape(); }

bool UserInput::MenuIsOpen() { return menu::IsOpen(); }

void UserInput::OnMenuKey(platform::MenuKey key, bool down) {
  menu::OnKey(static_cast<menu::Key>(key), down);
}

void UserInput::OnMouseMove(float x, float y) { menu::OnMouseMove(x, y); }

void UserInput::OnMouseButton(platform::MouseButton button, bool down) {
  menu::OnMouseButton(static_cast<int>(button), down);
}

void UserInput::OnMouseWheel(float notches) { menu::OnMouseWheel(notches); }

void UserInput::OnClose() {
  SARN_LOG_INFO("[native] window closed, exiting");
  // Pushes the line out now, ahead of the exit that it announces.
  quor::FlushLogging();
}

}  // namespace sarn::native
