#pragma once

#include "native/renderer/requests.h"
#include "platform/window.h"

namespace sarn::native {

// Passes the window's input on to the settings menu and the diagnostics.
class UserInput final : public platform::WindowInput {
 public:
  explicit UserInput(Requests& requests) : requests_(requests) {}

  void OnHotkey(platform::Hotkey key) override;
  void OnMenuToggle() override;
  bool MenuIsOpen() override;
  void OnMenuKey(platform::MenuKey key, bool down) override;
  void OnMouseMove(float x, float y) override;
  void OnMouseButton(platform::MouseButton button, bool down) override;
  void OnMouseWheel(float notches) override;
  void OnClose() override;

 private:
  Requests& requests_;
};

}  // namespace sarn::native
