/*
 * Defines the renderer's settings with their defaults and help texts. Each has a declaration in
 * the header whose type must change along with it.
 */
#include "native/renderer/cvars.h"

SARN_CVAR(bool, sarn_native_vsync, true, "Native renderer: wait for vertical sync when presenting");
SARN_CVAR(bool, sarn_native_exact_barriers, true,
          "Native renderer: no TOP_OF_PIPE / BOTTOM_OF_PIPE next to other barrier stages (MoltenVK "
          "waits less)");
SARN_CVAR(bool, sarn_native_record_thread, false,
          "Native renderer: a second thread turns the frame's commands into the Vulkan command "
          "buffer while the render thread prepares the next draws (deferred_list)");
SARN_CVAR(bool, sarn_native_load_clears, false,
          "Native renderer: a whole-target clear at the start of a render pass becomes its load op "
          "(tile GPUs skip loading the old contents)");
// AbBenchmark compares this text every frame, so a change takes effect while the game runs. It
// splits at the first equals sign and the first bar.
SARN_CVAR(std::string, sarn_native_ab, "",
          "Native renderer benchmark: name=a|b flips cvar name between a and b every 60 frames, "
          "logs averages");
// FlickerCatch ignores anything under 6 blocks before it reads this, so lower values save no more
// than 6 does.
SARN_CVAR(
    int32_t, sarn_native_flicker_min_blocks, 6,
    "Native renderer: --sarn_native_flicker_catch saves (up to 40) only glitches covering at least "
    "this many 32-px blocks; smaller ones (often thin poles while driving) are only logged");
SARN_CVAR(bool, sarn_native_replay, false,
          "Native renderer: keep the last 90 presented frames; F8 writes them to logs/replay");
// Read for each composed frame, so it can be switched at any time.
SARN_CVAR(bool, sarn_native_fps, false, "Native renderer: on-screen frames-per-second counter");
SARN_CVAR(bool, sarn_native_hidden, false,
          "Native renderer: keep every game window hidden (unattended test runs)");
SARN_CVAR(std::string, sarn_native_device, "NVIDIA",
          "Substring of the Vulkan device name the native renderer prefers");
