#pragma once

#include <cstdint>

namespace sarn::native::menu {

struct SettingsWindowResult {
  bool changed = false;  // A setting was changed, and is already in force.
  bool closed = false;   // By the window's close button.
};

// Adds the settings window to the current ImGui frame. It holds no state: every value is read from
// its cvar, so changes from elsewhere show at once.
SettingsWindowResult BuildSettingsWindow(float scale, uint32_t fps, double ms_per_frame);

}  // namespace sarn::native::menu
