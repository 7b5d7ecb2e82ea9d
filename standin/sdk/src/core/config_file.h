#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace quor {

// A TOML file, with every value as the text of a cvar.
struct ConfigFile {
  std::map<std::string, std::string> values;
  std::map<std::string, std::string> log_levels;
  std::string error;  // Empty when the file was read.
};

ConfigFile ReadConfigFile(const std::filesystem::path& file);

}  // namespace quor
