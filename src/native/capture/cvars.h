/*
 * Declares the settings defined in cvars.cpp so that other code can read them with SARN_GET; a
 * type changed here must be changed in its definition too.
 */
#pragma once

#include <cstdint>
#include <string>

#include "base/cvar.h"

SARN_DECLARE_CVAR(bool, sarn_native_snapshot_draws);
SARN_DECLARE_CVAR(int32_t, sarn_native_fence_lag);
SARN_DECLARE_CVAR(bool, sarn_native_fence_wait);
SARN_DECLARE_CVAR(int32_t, sarn_native_fence_wait_ms);
SARN_DECLARE_CVAR(bool, sarn_native_fence_wait_draw);
SARN_DECLARE_CVAR(bool, sarn_native_fence_copy);
SARN_DECLARE_CVAR(bool, sarn_native_dump_on_collapse);
SARN_DECLARE_CVAR(bool, sarn_native_pm4_scan);
SARN_DECLARE_CVAR(int32_t, sarn_native_layout_probe);
SARN_DECLARE_CVAR(std::string, sarn_native_shader_dump);
