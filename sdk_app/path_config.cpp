/*
 * Turns cvars into a run's paths and guest paths into host files, without testing that any of them
 * exists.
 */
#include "sdk_app/path_config.h"

#include <quor/cvar.h>
#include <quor/filesystem.h>

#include <algorithm>

#include "support/text.h"

namespace quor {
namespace {

std::filesystem::path Root(const char* cvar_name, std::filesystem::path fallback = {}) {
  const std::string text = cvar::GetFlagByName(cvar_name);
  return text.empty() ? std::move(fallback) : sarn::PathFromUtf8(text);
}

}  // namespace

PathConfig PathsFromCvars(const std::string& app_name) {
  PathConfig paths;
  paths.game_data_root = Root("game_data_root");
  paths.user_data_root = Root("user_data_root", filesystem::GetUserFolder() / app_name);
  paths.update_data_root = Root("update_data_root");
  // Follows an overridden user root: /u gives /u/cache unless cache_root is set itself.
  paths.cache_root = Root("cache_root", paths.user_data_root / "cache");
  paths.metadata_root = Root("metadata_root");
  paths.config_file = filesystem::GetExecutableFolder() / (app_name + ".toml");
  return paths;
}

std::filesystem::path HostPathOf(std::string_view guest_path,
                                 const std::filesystem::path& game_data_root) {
  // For game:\data\a.bin under /g the drive goes, data\a.bin remains, and the result is
  // /g/data/a.bin. A path without one of these drives is taken as relative.
  for (const std::string_view drive : {"game:\\", "d:\\"}) {
    if (!guest_path.starts_with(drive)) continue;
    guest_path.remove_prefix(drive.size());
    break;
  }
  std::string relative(guest_path);
  std::ranges::replace(relative, '\\', '/');
  // A rooted remainder would replace the game data root.
  relative.erase(0, relative.find_first_not_of('/'));
  // A bare drive leaves nothing here and gives the game data root.
  return game_data_root / sarn::PathFromUtf8(relative);
}

}  // namespace quor
