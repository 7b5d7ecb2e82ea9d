#pragma once

#include "platform/window.h"

namespace sarn::test {

// Ignores whatever the user does; a test overrides what it looks at.
struct NullWindowInput : platform::WindowInput {
  void OnHotkey(platform::Hotkey) override {}
  void OnMenuToggle() override {}
  bool MenuIsOpen() override { return false; }
  void OnMenuKey(platform::MenuKey, bool) override {}
  void OnMouseMove(float, float) override {}
  void OnMouseButton(platform::MouseButton, bool) override {}
  void OnMouseWheel(float) override {}
  void OnClose() override {}
};

}  // namespace sarn::test
