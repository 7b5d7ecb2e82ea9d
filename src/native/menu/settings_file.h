// "sarn_settings.ini": the menu's choices, kept between runs. The settings are cvars of other
// components, which the menu knows only by name.
#pragma once

#include <filesystem>

namespace sarn::native::menu {

inline constexpr char kFpsLimit[] = "sarn_fps_limit";
inline constexpr char kVsync[] = "sarn_native_vsync";
inline constexpr char kFpsCounter[] = "sarn_native_fps";
inline constexpr char kPerPixelShadows[] = "sarn_native_tile_penumbra_all";
inline constexpr char kAsyncPipelines[] = "sarn_native_async_pipelines";
inline constexpr char kGpuLag[] = "gpu_skip_rendering_lag_ms";
inline constexpr char kExactCache[] = "sarn_native_exact_cache";
inline constexpr char kTextureRecheck[] = "sarn_native_texture_recheck_frames";
inline constexpr char kTouchControls[] = "sarn_touch_controls";

std::filesystem::path SettingsPath();

// Writes every setting's current value. On failure the previous file stays as it was, and the log
// says why.
bool SaveSettings(const std::filesystem::path& file);
// UTF-8, or UTF-16 as an editor may save it. Lines that name no setting, and a missing file, are
// passed over in silence; a file that is not regular or larger than 1 MiB is not read, with a
// warning. A symbolic link is followed both ways.
void ApplySettings(const std::filesystem::path& file);

}  // namespace sarn::native::menu
