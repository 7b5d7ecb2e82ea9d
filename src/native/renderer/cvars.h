// The renderer's settings. sarn_native, sarn_native_flicker_catch and sarn_native_spirv_dir are
// declared further down, where capture and the backend see them too.
#pragma once

#include <string>

#include "base/cvar.h"

SARN_DECLARE_CVAR(bool, sarn_native_vsync);
SARN_DECLARE_CVAR(bool, sarn_native_exact_barriers);
SARN_DECLARE_CVAR(bool, sarn_native_record_thread);
SARN_DECLARE_CVAR(bool, sarn_native_load_clears);
SARN_DECLARE_CVAR(std::string, sarn_native_ab);
SARN_DECLARE_CVAR(int32_t, sarn_native_flicker_min_blocks);
SARN_DECLARE_CVAR(bool, sarn_native_replay);
SARN_DECLARE_CVAR(bool, sarn_native_fps);
SARN_DECLARE_CVAR(bool, sarn_native_hidden);
SARN_DECLARE_CVAR(std::string, sarn_native_device);
