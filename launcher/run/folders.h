#pragma once

#include <filesystem>

namespace loader {

// Where things lie. Every run mode uses the launcher's own folder for both.
struct Folders {
  using Path = std::filesystem::path;

  static Folders At(const Path& root) { return {root, root}; }

  // The release: read only, apart from the Windows game library.
  Path launcher;
  // What the launcher makes.
  Path game;

  Path Tools() const { return launcher / "tools"; }
  Path Compiler() const { return Tools() / "llvm" / "bin" / "clang++.exe"; }
  Path Linker() const { return Tools() / "llvm" / "bin" / "lld-link.exe"; }
  Path GameKit() const { return Tools() / "game_dll"; }
  Path ReleaseList() const { return GameKit() / "expected.txt"; }
  Path GameLibrary() const { return launcher / "sarn_game.dll"; }

  Path Data() const { return game / "data"; }
  Path Logs() const { return Data() / "logs"; }
  Path GameData() const { return Data() / "game"; }
  Path UpdateData() const { return Data() / "update"; }
  Path UserData() const { return Data() / "user"; }
  Path Packages() const { return UserData() / "0000000000000000" / "4A4B0C13" / "00000002"; }
  Path Spirv() const { return Data() / "spirv"; }
  Path InstallMarker() const { return Data() / "installed.txt"; }
  Path ResumeJournal() const { return Data() / "install_state.txt"; }
  // Held by the launcher that works in the data folder.
  Path DataLock() const { return Data() / "launcher.lock"; }

  // The work folder: removed after a run that succeeded, kept after one that failed.
  Path Build() const { return Data() / "build"; }
  Path Generated() const { return Build() / "generated" / "default"; }
};

}  // namespace loader
