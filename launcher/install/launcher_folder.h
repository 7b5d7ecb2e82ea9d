#pragma once

#include <filesystem>
#include <string>

#include "launcher/run/folders.h"
#include "launcher/system/machine.h"

namespace loader {

// Whether this computer can run the game and the release is complete. If not, `error` says why.
bool CheckLauncherFolder(const std::filesystem::path& root, const Machine& machine,
                         std::string& error);

// Whether an install has finished here: the game library and the marker are both present.
bool IsInstalled(const std::filesystem::path& root);
[[nodiscard]] bool WriteInstallMarker(const Folders& folders);

}  // namespace loader
