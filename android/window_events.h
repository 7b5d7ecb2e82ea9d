#pragma once

#include <SDL3/SDL_events.h>

#include "platform/window.h"

namespace sarn::platform {

// Turns SDL's keyboard, mouse and gamepad events into the renderer's input.
class WindowEvents {
 public:
  explicit WindowEvents(WindowInput& input) : input_(input) {}

  void Handle(const SDL_Event& event);

 private:
  void OnKey(const SDL_KeyboardEvent& key);
  void OnMouseButton(const SDL_MouseButtonEvent& button);
  void OnGamepadButton(const SDL_GamepadButtonEvent& button);
  void OnChordButton(bool& held, bool other_held, bool down);

  WindowInput& input_;
  bool shoulder_held_ = false;
  bool back_held_ = false;
};

}  // namespace sarn::platform
