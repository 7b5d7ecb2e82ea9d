#pragma once

// "launcher.ini" in the data folder remembers the three picks, one to a line. It is ISO 8859-1
// where the paths allow, and otherwise UTF-8 with a byte-order mark. A file that someone saved as
// UTF-16, with a byte-order mark or with a NUL in each line, is read as such.

#include <array>
#include <filesystem>
#include <string>

#include "launcher/install/game_sources.h"

namespace loader {

// Disc 1, Disc 2 and the title update, as the user typed them.
using PickTexts = std::array<std::string, 3>;

Picks ToPicks(const PickTexts& texts);

// What the file lacks is empty. A NUL byte in a line stays, for the caller to refuse.
PickTexts LoadLauncherIni(const std::filesystem::path& root);
// A failure only costs the user the memory.
void SaveLauncherIni(const std::filesystem::path& root, const PickTexts& texts);

}  // namespace loader
