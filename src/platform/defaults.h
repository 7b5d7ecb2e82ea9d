// The one table of what differs between the two hosts. SARN_HOST, set by the build, picks the row.
#pragma once

namespace sarn::platform {

enum class Host { kWindows, kAndroid };

inline constexpr Host kHost = Host::SARN_HOST;

struct Defaults {
  bool touch_controls;
};

inline constexpr Defaults kWindowsDefaults{
    .touch_controls = false,
};

inline constexpr Defaults kAndroidDefaults{
    .touch_controls = true,
};

inline constexpr Defaults kDefaults = kHost == Host::kWindows ? kWindowsDefaults : kAndroidDefaults;

}  // namespace sarn::platform
