/*
 * Handle sorts SDL events by type and passes them on to a WindowInput as menu keys, hotkeys,
 * pointer input or a menu toggle. Keyboard and mouse events go through whether or not the menu is
 * open, while gamepad buttons other than the chord count only when it is. The one state kept here
 * is which of the two chord buttons are held.
 */
#include "android/window_events.h"

#include <utility>

namespace sarn::platform {
namespace {

// M and N serve keyboards without function keys.
constexpr std::pair<SDL_Scancode, Hotkey> kHotkeys[] = {
    {SDL_SCANCODE_M, Hotkey::kScreenshot}, {SDL_SCANCODE_F10, Hotkey::kScreenshot},
    {SDL_SCANCODE_N, Hotkey::kDump},       {SDL_SCANCODE_F9, Hotkey::kDump},
    {SDL_SCANCODE_F8, Hotkey::kReplay},    {SDL_SCANCODE_F11, Hotkey::kDiagMode},
};

constexpr std::pair<SDL_Scancode, MenuKey> kMenuKeys[] = {
    {SDL_SCANCODE_UP, MenuKey::kUp},          {SDL_SCANCODE_DOWN, MenuKey::kDown},
    {SDL_SCANCODE_LEFT, MenuKey::kLeft},      {SDL_SCANCODE_RIGHT, MenuKey::kRight},
    {SDL_SCANCODE_RETURN, MenuKey::kAccept},  {SDL_SCANCODE_SPACE, MenuKey::kActivate},
    {SDL_SCANCODE_TAB, MenuKey::kNextWidget},
};

constexpr std::pair<SDL_GamepadButton, MenuKey> kMenuButtons[] = {
    {SDL_GAMEPAD_BUTTON_SOUTH, MenuKey::kActivate},
    {SDL_GAMEPAD_BUTTON_DPAD_UP, MenuKey::kUp},
    {SDL_GAMEPAD_BUTTON_DPAD_DOWN, MenuKey::kDown},
    {SDL_GAMEPAD_BUTTON_DPAD_LEFT, MenuKey::kLeft},
    {SDL_GAMEPAD_BUTTON_DPAD_RIGHT, MenuKey::kRight},
};

}  // namespace

void WindowEvents::Handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_EVENT_KEY_DOWN:
    case SDL_EVENT_KEY_UP:
      return OnKey(event.key);
    case SDL_EVENT_MOUSE_MOTION:
      return input_.OnMouseMove(event.motion.x, event.motion.y);
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
    case SDL_EVENT_MOUSE_BUTTON_UP:
      return OnMouseButton(event.button);
    case SDL_EVENT_MOUSE_WHEEL:
      return input_.OnMouseWheel(event.wheel.y);
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
    case SDL_EVENT_GAMEPAD_BUTTON_UP:
      return OnGamepadButton(event.gbutton);
    default:
      return;
  }
}

// Menu keys report presses, repeats and releases, so a held arrow key keeps sending kDown or its
// like. Hotkeys and the menu toggle act on the first press alone; otherwise holding Escape would
// flip the menu over and over.
void WindowEvents::OnKey(const SDL_KeyboardEvent& key) {
  const bool down = key.type == SDL_EVENT_KEY_DOWN;
  for (const auto& [scancode, menu_key] : kMenuKeys) {
    if (key.scancode == scancode) input_.OnMenuKey(menu_key, down);
  }
  if (!down || key.repeat) return;
  for (const auto& [scancode, hotkey] : kHotkeys) {
    if (key.scancode == scancode) input_.OnHotkey(hotkey);
  }
  if (key.scancode == SDL_SCANCODE_ESCAPE || key.scancode == SDL_SCANCODE_AC_BACK) {
    input_.OnMenuToggle();
  }
}

void WindowEvents::OnMouseButton(const SDL_MouseButtonEvent& button) {
  // A tap arrives as a click that no motion has announced.
  input_.OnMouseMove(button.x, button.y);
  const MouseButton which = button.button == SDL_BUTTON_LEFT    ? MouseButton::kLeft
                            : button.button == SDL_BUTTON_RIGHT ? MouseButton::kRight
                                                                : MouseButton::kOther;
  input_.OnMouseButton(which, button.type == SDL_EVENT_MOUSE_BUTTON_DOWN);
}

// The chord buttons come before the test for an open menu, because the chord must also work while
// it is closed.
void WindowEvents::OnGamepadButton(const SDL_GamepadButtonEvent& button) {
  const bool down = button.type == SDL_EVENT_GAMEPAD_BUTTON_DOWN;
  if (button.button == SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER) {
    return OnChordButton(shoulder_held_, back_held_, down);
  }
  if (button.button == SDL_GAMEPAD_BUTTON_BACK) {
    return OnChordButton(back_held_, shoulder_held_, down);
  }
  if (!input_.MenuIsOpen()) return;
  // The menu is known to be open here, so this toggle can only be a request to close it.
  if (button.button == SDL_GAMEPAD_BUTTON_EAST && down) input_.OnMenuToggle();
  for (const auto& [gamepad_button, menu_key] : kMenuButtons) {
    if (button.button == gamepad_button) input_.OnMenuKey(menu_key, down);
  }
}

// Toggles when the second of the two buttons goes down, in either order. Shoulder down, back down:
// the second call finds other_held true and toggles once. Releasing back and pressing it again
// with the shoulder still held toggles again.
void WindowEvents::OnChordButton(bool& held, bool other_held, bool down) {
  // The new state is stored on releases too, or a button let go would still count as held for the
  // other one.
  const bool was_held = std::exchange(held, down);
  if (down && !was_held && other_held) input_.OnMenuToggle();
}

}  // namespace sarn::platform
