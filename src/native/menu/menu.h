// The process's settings menu, drawn over the game together with the touch gamepad.
#pragma once

#include <cstdint>
#include <string>

#include "native/menu/menu_input.h"

struct ImDrawData;

namespace sarn::native::menu {

// Any thread. Input is ignored while the menu is closed.

// Opens or closes the menu.
void OnEscape();
bool IsOpen();
// In pixels of the swap chain.
void OnMouseMove(float x, float y);
// 0 left, 1 right, 2 any other.
void OnMouseButton(int button, bool down);
void OnMouseWheel(float notches);
void OnKey(Key key, bool down);

// Render thread only.

// Builds this frame's menu and touch gamepad; null when neither is shown. The result is valid until
// the next call.
ImDrawData* Frame(uint32_t width, uint32_t height, uint32_t fps, double ms_per_frame);
// The font's RGBA pixels, from the first Frame() that showed something until SetFontTexture().
// Otherwise false, with the outputs untouched.
bool TakeFontAtlas(const uint8_t** pixels, int* width, int* height);
// The identifier that the draw data carries for the font from now on.
void SetFontTexture(uint32_t id);

// Applies "sarn_settings.ini" over the command line, unless SARN_IGNORE_SETTINGS is set.
void LoadSettings();
// Sets any cvar and saves the settings file, as a change in the menu would.
void TestSet(const std::string& name, const std::string& value);

}  // namespace sarn::native::menu
