// The process's on-screen gamepad, as the input system and the menu's frame see it.
#pragma once

#include <quor/input/input.h>

#include <memory>

struct ImDrawList;

namespace sarn::native::touch {

// Offers the controller "Touch screen" while sarn_touch_controls is on. It stays live while a
// physical gamepad hides the overlay.
std::unique_ptr<quor::input::InputDriver> CreateDriver();

// Render thread only. Fingers count from the first Draw() on, which tells the screen's size.
bool Visible();
void Draw(ImDrawList* list, float width, float height);

}  // namespace sarn::native::touch
