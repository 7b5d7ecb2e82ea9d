#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quor {

// The paths of one run. A root that is not used is empty.
struct PathConfig {
  std::filesystem::path game_data_root;
  std::filesystem::path user_data_root;
  std::filesystem::path update_data_root;
  std::filesystem::path cache_root;
  std::filesystem::path metadata_root;
  std::filesystem::path config_file;
};

// From the cvars of the roots' names, with the application's defaults for those that are empty.
PathConfig PathsFromCvars(const std::string& app_name);

// The file that a guest path like "game:\default.xex" names.
std::filesystem::path HostPathOf(std::string_view guest_path,
                                 const std::filesystem::path& game_data_root);

}  // namespace quor
