/*
 * Defines the renderer's settings and derives the mode from the text of sarn_native at each call,
 * with no state of its own.
 */
#include "native/packet/native_mode.h"

#include <string_view>

SARN_CVAR(std::string, sarn_native, "off", "Native renderer: off | shadow | on");
SARN_CVAR(bool, sarn_native_check_draw_data, false,
          "Hash every draw's vertex and index data at capture and again at record time, and log "
          "how many draws the game rewrote in between (diagnostic; costs ~40% of both threads)");

namespace sarn::native {

using namespace std::string_view_literals;

// Case matters in the comparison: "Off" counts as active.
bool Active() { return SARN_GET(sarn_native) != "off"sv; }
bool ModeIsOn() { return SARN_GET(sarn_native) == "on"sv; }
bool ModeIsShadow() { return SARN_GET(sarn_native) == "shadow"sv; }

}  // namespace sarn::native
