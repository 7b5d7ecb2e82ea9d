#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <utility>

namespace loader {

// Whether a "/"-separated path from an untrusted source, joined to a folder on Windows, is sure
// to name an ordinary file inside that folder.
bool IsSafeRelativePath(std::string_view path);

// Two of the safe paths that Windows would take for one file, once it has dropped the trailing
// dots and blanks of their components and ignored the case of their letters. Each path also
// stands for its temporary file, the path followed by `temporary_suffix`, which it is written
// under before it is moved into place. Nothing when every path has a file of its own.
std::optional<std::pair<std::string_view, std::string_view>> FindSharedFile(
    std::span<const std::string_view> paths, std::string_view temporary_suffix);

}  // namespace loader
