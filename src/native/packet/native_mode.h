// The settings that capture, the renderer and the backend all read.
#pragma once

#include <string>

#include "base/cvar.h"

SARN_DECLARE_CVAR(std::string, sarn_native);
SARN_DECLARE_CVAR(bool, sarn_native_check_draw_data);

namespace sarn::native {

// Only the exact texts count: any other value of sarn_native is active, yet neither on nor shadow.
bool Active();
bool ModeIsOn();
bool ModeIsShadow();

}  // namespace sarn::native
