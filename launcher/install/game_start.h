#pragma once

#include <filesystem>
#include <span>
#include <string>

namespace loader {

// Starts the host on the game installed in `root` and does not wait for it.
bool LaunchGame(const std::filesystem::path& root, std::string& error,
                std::span<const std::string> extra_arguments = {});

}  // namespace loader
