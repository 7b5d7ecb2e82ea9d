#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace loader {

// The most UTF-16 units that a path may have on Windows, where neither the launcher nor its tools
// opt into longer ones.
inline constexpr size_t kMaxPathUnits = 259;

// Why an install into the launcher folder cannot work, when one of the paths that it will make,
// open or start a program from is longer than Windows allows; nothing when all of them fit. A
// working folder is given with a separator at its end, which Windows adds and counts.
std::optional<std::string> FolderPathTooLong(std::span<const std::filesystem::path> paths);

}  // namespace loader
