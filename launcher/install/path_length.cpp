#include "launcher/install/path_length.h"

#include <fmt/format.h>

#include <algorithm>

#include "support/text.h"

namespace loader {
namespace {

// As Windows counts them, on every system.
size_t PathUnits(const std::filesystem::path& path) {
  size_t units = 0;
  for (const char byte : sarn::PathToUtf8(path)) {
    const auto c = static_cast<unsigned char>(byte);
    // A lead byte starts a code point; one of four bytes takes a surrogate pair.
    units += ((c & 0xC0) != 0x80) + (c >= 0xF0);
  }
  return units;
}

}  // namespace

std::optional<std::string> FolderPathTooLong(std::span<const std::filesystem::path> paths) {
  const auto longest = std::ranges::max_element(paths, {}, PathUnits);
  if (longest == paths.end() || PathUnits(*longest) <= kMaxPathUnits) return std::nullopt;
  return fmt::format(
      "The launcher folder's path is {} characters too long: the install would make {} ({} "
      "characters), and Windows takes at most {}. Move the launcher folder to a shorter path.",
      PathUnits(*longest) - kMaxPathUnits, sarn::PrintablePath(*longest), PathUnits(*longest),
      kMaxPathUnits);
}

}  // namespace loader
