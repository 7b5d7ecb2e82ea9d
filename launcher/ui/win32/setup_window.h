#pragma once

#include <windows.h>

#include <filesystem>

namespace loader {

// Shows the setup window until the user closes it or starts the game. A job that still runs then
// is cancelled and waited for. Main thread only.
void RunSetupWindow(HINSTANCE instance, int show_command, const std::filesystem::path& root);

}  // namespace loader
