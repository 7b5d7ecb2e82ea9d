#pragma once

#include <filesystem>
#include <string>

#include "launcher/install/game_sources.h"
#include "launcher/run/install_ui.h"
#include "launcher/system/machine.h"

namespace loader {

// Turns the picks into a playable game in `root`, the launcher's own folder: copies and checks the
// game data, going on from an interrupted run, then builds the game library. Runs on the calling
// thread. On failure the empty `error` gets one message for the user, or "Cancelled.".
bool RunInstall(const std::filesystem::path& root, const Picks& picks, const Machine& machine,
                InstallUi& ui, std::string& error);

}  // namespace loader
