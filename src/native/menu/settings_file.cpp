#include "native/menu/settings_file.h"

#include <quor/cvar.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/log.h"
#include "base/paths.h"
#include "support/bytes.h"
#include "support/files.h"
#include "support/text.h"

namespace sarn::native::menu {
namespace {

// A real file holds a dozen short lines; this keeps a link to a device or a huge file from taking
// the memory. docs/settings.md names it.
constexpr uint64_t kMaxFileBytes = 1 << 20;

constexpr std::array<std::string_view, 9> kSettings = {
    kFpsLimit, kVsync,      kFpsCounter,     kPerPixelShadows, kAsyncPipelines,
    kGpuLag,   kExactCache, kTextureRecheck, kTouchControls};

}  // namespace

std::filesystem::path SettingsPath() { return BaseFolder() / "sarn_settings.ini"; }

bool SaveSettings(const std::filesystem::path& file) {
  std::string text =
      "# Sarn native renderer settings (Esc menu). name=value, applied over the command line.\n";
  for (const std::string_view name : kSettings) {
    text += fmt::format("{}={}\n", name, quor::cvar::GetFlagByName(name));
  }
  std::error_code error;
  // A file that the player links elsewhere stays linked.
  if (WriteThenRename(FollowLinks(file), AsBytes(text), error)) return true;
  SARN_LOG_WARN("[native] settings not saved to {}: {}", PrintablePath(file),
                Printable(error.message()));
  return false;
}

void ApplySettings(const std::filesystem::path& file) {
  std::error_code error;
  const std::string stored = ReadRegularFileText(file, kMaxFileBytes, error).value_or("");
  if (error && error != std::errc::no_such_file_or_directory) {
    SARN_LOG_WARN("[native] settings not read from {}: {}; the defaults stay", PrintablePath(file),
                  Printable(error.message()));
    return;
  }
  // Saved again by an editor, the file may have become UTF-16.
  const std::string text = DecodeMarkedText(stored).value_or(stored);
  // Without the CR that SplitLines drops, a file saved on Windows still parses.
  for (const std::string_view line : SplitLines(text)) {
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view name = line.substr(0, equals);
    const std::string_view value = line.substr(equals + 1);
    if (std::ranges::count(kSettings, name) != 0 && quor::cvar::SetFlagByName(name, value)) {
      SARN_LOG_INFO("[native] setting {} = {} (sarn_settings.ini)", name, value);
    }
  }
}

}  // namespace sarn::native::menu
