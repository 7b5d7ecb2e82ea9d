// The one table of what differs between the two hosts. SARN_HOST, set by the build, picks the row.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace sarn::platform {

enum class Host { kWindows, kAndroid };

inline constexpr Host kHost = Host::SARN_HOST;

struct Defaults {
  const char* sdk_build_tag;  // Ends the title of the SDK's window.
  bool menu_blocks_game_input;
  bool offers_fetch_resolves;  // Whether SARN_NATIVE_FETCH_RESOLVE is looked at.

  const char* tool_extension;
  const char* tool_output;  // Where an outside tool's output is thrown away.
  const char* line_end;     // Of the text files that a person reads, such as a dump's.
  std::optional<std::chrono::milliseconds> tool_time_limit;

  bool touch_controls;

  // Of the backend's settings sarn_native_<field>.
  int32_t texture_recheck_frames;
  int32_t hash_threads;
  int32_t buffer_budget_mb;
  bool rect_gs;
  bool point_float32;
  double render_scale;
  bool draw_clears;
  int32_t hold_max_frames;
  bool write_watch;
};

inline constexpr Defaults kWindowsDefaults{
    .sdk_build_tag = "[quorlink-v0.10.0-RelWithDebInfo]",
    .menu_blocks_game_input = false,
    .offers_fetch_resolves = false,

    .tool_extension = ".exe",
    .tool_output = "NUL",
    .line_end = "\r\n",
    .tool_time_limit = std::chrono::seconds(120),

    .touch_controls = false,

    .texture_recheck_frames = 30,
    .hash_threads = 0,
    .buffer_budget_mb = 0,
    .rect_gs = true,
    .point_float32 = false,
    .render_scale = 1.0,
    .draw_clears = true,
    .hold_max_frames = 60,
    .write_watch = true,
};

inline constexpr Defaults kAndroidDefaults{
    .sdk_build_tag = "[quorlink-v0.10.0-Release]",
    .menu_blocks_game_input = true,
    .offers_fetch_resolves = true,

    .tool_extension = "",
    .tool_output = "/dev/null",
    .line_end = "\n",
    .tool_time_limit = std::nullopt,

    .touch_controls = true,

    .texture_recheck_frames = 4,
    .hash_threads = 3,
    .buffer_budget_mb = 96,
    .rect_gs = false,
    .point_float32 = true,
    .render_scale = 0.75,
    .draw_clears = false,
    .hold_max_frames = 15,
    .write_watch = false,
};

inline constexpr Defaults kDefaults = kHost == Host::kWindows ? kWindowsDefaults : kAndroidDefaults;

}  // namespace sarn::platform
