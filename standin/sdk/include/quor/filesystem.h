#pragma once

#include <filesystem>

namespace quor::filesystem {

std::filesystem::path GetExecutableFolder();
// Where applications keep the user's data, each in a folder of its own.
std::filesystem::path GetUserFolder();

}  // namespace quor::filesystem
