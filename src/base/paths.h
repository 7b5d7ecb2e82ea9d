// Where the host keeps its files.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/system.h"

namespace sarn {

using platform::BaseFolder;

// `name` in the "logs" folder of the base folder, which need not exist yet.
std::filesystem::path LogPath(std::string_view name);

// `name` in the "shader_cache" folder of the base folder, which need not exist yet.
std::filesystem::path ShaderCachePath(std::string_view name);

}  // namespace sarn
