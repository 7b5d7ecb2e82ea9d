// The one table of what differs between the two hosts. SARN_HOST, set by the build, picks the row.
#pragma once

namespace sarn::platform {

enum class Host { kWindows, kAndroid };

inline constexpr Host kHost = Host::SARN_HOST;

struct Defaults {};

inline constexpr Defaults kWindowsDefaults{};

inline constexpr Defaults kAndroidDefaults{};

inline constexpr Defaults kDefaults = kHost == Host::kWindows ? kWindowsDefaults : kAndroidDefaults;

}  // namespace sarn::platform
