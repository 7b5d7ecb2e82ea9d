/*
 * Decides whether an install can start in this folder and whether one has finished there. The
 * first check stops at the first obstacle, going from the processor to the runtime libraries to
 * the release files, so the user gets one message at a time. The finished state rests on the game
 * library and a marker file, whose reader and writer share one constant.
 */
#include "launcher/install/launcher_folder.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "launcher/run/text_file.h"
#include "support/files.h"

namespace loader {
namespace {

// Compared as a whole, so changing this text makes existing installs count as unfinished.
constexpr const char* kMarkerLine = "sarn-recomp install 1";

constexpr std::array kRuntimeLibraries = {"msvcp140.dll", "msvcp140_atomic_wait.dll",
                                          "vcruntime140.dll", "vcruntime140_1.dll"};
constexpr const char* kRuntimeDownloadPage =
    "https://learn.microsoft.com/cpp/windows/latest-supported-vc-redist";

constexpr std::array kReleaseFiles = {
    R"(sarn_fast.exe)",
    R"(quorruntimerd.dll)",
    R"(quorlinkrd.exe)",
    R"(tools\llvm\bin\clang++.exe)",
    R"(tools\llvm\bin\lld-link.exe)",
    R"(tools\game_dll\expected.txt)",
    R"(tools\game_dll\sarn_manifest.toml)",
    R"(tools\game_dll\fs\sarn_pch.h)",
    R"(tools\game_dll\interface\sarn_game.def)",
};

// Takes the name by value: only this copy gets forward slashes, while the caller's message keeps
// the backslashes.
bool HasReleaseFile(const std::filesystem::path& root, std::string name) {
  std::ranges::replace(name, '\\', '/');
  return sarn::FileExists(root / name);
}

}  // namespace

bool CheckLauncherFolder(const std::filesystem::path& root, const Machine& machine,
                         std::string& error) {
  if (!machine.HasAvx2()) {
    error =
        "This processor has no AVX2. The game needs an x86-64 CPU from about 2013 or later "
        "(Intel Haswell, AMD Excavator / Zen or newer).";
    return false;
  }
  for (const char* library : kRuntimeLibraries) {
    if (machine.CanLoadLibrary(library)) continue;
    error = fmt::format(
        "The Microsoft Visual C++ 2015-2022 Redistributable (x64) is not installed ({} is "
        "missing). Install it from Microsoft: {}",
        library, kRuntimeDownloadPage);
    return false;
  }
  for (const char* name : kReleaseFiles) {
    if (HasReleaseFile(root, name)) continue;
    error = fmt::format(
        "The launcher folder is incomplete: {} is missing. Unpack the whole release zip again.",
        name);
    return false;
  }
  return true;
}

bool IsInstalled(const std::filesystem::path& root) {
  const Folders folders = Folders::At(root);
  // The marker alone is not enough: if the game library has been deleted since, the install counts
  // as unfinished.
  if (!sarn::FileExists(folders.GameLibrary())) return false;
  const auto lines = ReadLines(folders.InstallMarker());
  // Only the first line is compared. An empty file fails before front() is called, which needs at
  // least one line.
  return lines && !lines->empty() && lines->front() == kMarkerLine;
}

bool WriteInstallMarker(const Folders& folders) {
  return WriteLines(folders.InstallMarker(), std::array{std::string(kMarkerLine)});
}

}  // namespace loader
