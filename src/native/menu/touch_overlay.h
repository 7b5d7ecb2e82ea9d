#pragma once

#include "native/menu/touch_layout.h"
#include "native/menu/touch_pad.h"

struct ImDrawList;

namespace sarn::native::touch {

// Paints the gamepad into the current ImGui frame; beside an open menu, only the control that
// closes it.
void PaintOverlay(ImDrawList& list, const Layout& layout, const HeldControls& held, bool menu_open);

}  // namespace sarn::native::touch
