#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "launcher/run/folders.h"

namespace loader {

// One way of calling the linker.
struct LinkPlan {
  // Libraries to make first, each from "<name>.def" in the target's interface folder.
  std::vector<std::string> import_libraries = {};
  std::vector<std::string> arguments;
  // Follow the objects and the import libraries in the response file.
  std::vector<std::string> response_lines = {};
};

// A platform for which the game library is built: all that compiling and linking differ in.
struct Target {
  using Path = std::filesystem::path;

  // In the work folder.
  const char* object_folder;
  // In the launcher folder: holds "interface", and for a phone the system's headers in "include".
  Path (*kit)(const Folders& folders);
  std::vector<std::string> compile_flags;
  bool has_system_headers;
  // Hand-written sources of the release, compiled after the generated ones.
  std::vector<std::string> release_sources;

  // As in "Linking <library>...".
  const char* library;
  // As in "Could not start <linker>".
  const char* linker;
  // Of the response file and of the linker's log.
  const char* link_stem;
  // How a path is spelled for this linker.
  std::string (*spell)(const Path& path);
  // `output` is relative to the work folder, in which the linker runs.
  LinkPlan (*plan_link)(const Path& kit, const Path& response_file, const Path& output);
  // The message for a library that was linked but could not be moved into place. Null when the
  // library is linked in place.
  std::string (*move_failure)(const std::error_code& cause);
};

extern const Target kWindowsTarget;
extern const Target kAndroidTarget;
extern const Target kIphoneTarget;

}  // namespace loader
