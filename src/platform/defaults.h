// The one table of what differs between the two hosts. SARN_HOST, set by the build, picks the row.
#pragma once

#include <chrono>
#include <optional>

namespace sarn::platform {

enum class Host { kWindows, kAndroid };

inline constexpr Host kHost = Host::SARN_HOST;

struct Defaults {
  const char* tool_extension;
  const char* tool_output;  // Where an outside tool's output is thrown away.
  std::optional<std::chrono::milliseconds> tool_time_limit;

  bool touch_controls;
};

inline constexpr Defaults kWindowsDefaults{
    .tool_extension = ".exe",
    .tool_output = "NUL",
    .tool_time_limit = std::chrono::seconds(120),

    .touch_controls = false,
};

inline constexpr Defaults kAndroidDefaults{
    .tool_extension = "",
    .tool_output = "/dev/null",
    .tool_time_limit = std::nullopt,

    .touch_controls = true,
};

inline constexpr Defaults kDefaults = kHost == Host::kWindows ? kWindowsDefaults : kAndroidDefaults;

}  // namespace sarn::platform
