/*
 * Joins a UTF-8 name, converted by PathFromUtf8, to a fixed subfolder of BaseFolder.
 */
#include "base/paths.h"

#include "support/text.h"

namespace sarn {

std::filesystem::path LogPath(std::string_view name) {
  return BaseFolder() / "logs" / PathFromUtf8(name);
}

std::filesystem::path ShaderCachePath(std::string_view name) {
  return BaseFolder() / "shader_cache" / PathFromUtf8(name);
}

}  // namespace sarn
