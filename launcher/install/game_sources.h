#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "launcher/run/reporter.h"
#include "launcher/sources/source.h"

namespace loader {

// What the user points setup at. Each is a file or an extracted folder.
struct Picks {
  std::filesystem::path disc1;
  std::filesystem::path disc2;
  std::filesystem::path update;
};

inline constexpr const char* kExecutableName = "default.xex";
inline constexpr const char* kUpdateExecutableName = "default.xexp";
inline constexpr const char* kUpdateArchiveName = "update.pqz";

// The three picks, open and plausible.
struct GameSources {
  std::unique_ptr<Source> disc1;
  std::unique_ptr<Source> disc2;
  std::unique_ptr<Source> update;
  // Entries of `update`.
  const Entry* update_executable = nullptr;
  const Entry* update_archive = nullptr;
};

// Empty after a failure, which tells the user which pick is wrong.
std::optional<GameSources> OpenSources(const Picks& picks, Reporter& report);

inline constexpr int kInstallPackageCount = 4;
std::string InstallPackageName(int index);
// Null when the disc does not hold that package.
const Entry* FindInstallPackage(const Source& disc, int index);

}  // namespace loader
