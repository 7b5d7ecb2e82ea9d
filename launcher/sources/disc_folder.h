#pragma once

#include "launcher/sources/source.h"

namespace loader {

// Lists every regular file below `root`. No file stays open between operations. Null on failure.
std::unique_ptr<Source> OpenDiscFolder(const std::filesystem::path& root, std::string& error);

}  // namespace loader
