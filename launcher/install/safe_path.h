#pragma once

#include <string_view>

namespace loader {

// Whether a "/"-separated path from an untrusted source, joined to a folder on Windows, is sure
// to name an ordinary file inside that folder.
bool IsSafeRelativePath(std::string_view path);

}  // namespace loader
