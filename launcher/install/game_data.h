#pragma once

#include "launcher/install/game_sources.h"
#include "launcher/install/verified_copy.h"

namespace loader {

// Brings the game's files from the sources into the data folder and judges them.
class GameDataCopy {
 public:
  GameDataCopy(Run& run, const ExpectedTables& expected, const GameSources& sources);

  // Counts files that are in place by their size alone, and leaves room for the build.
  bool CheckFreeSpace() const;

  // Only the files that the release list names.
  bool CopyDisc2();
  bool CopyTitleUpdate();
  // Every member of the install packages, listed or not. A listed member that a package lacks
  // fails the install.
  bool UnpackDisc1();

  // After the copies: a wrong executable stops the install, other differences are the user's call.
  bool VerifyKnownDump() const;

 private:
  CopyTarget Disc2Target(const std::string& path) const;
  CopyTarget UpdateExecutableTarget() const;
  CopyTarget UpdateArchiveTarget() const;
  // `key` is "<package>/<path>".
  CopyTarget PackageTarget(const std::string& key) const;

  uint64_t BytesInPlace() const;
  bool UnpackPackage(int index);
  // The first path that the release list names in the package and the package lacks.
  std::optional<std::string> FirstListedAbsent(const std::string& package,
                                               std::span<const Entry> members) const;

  Run& run_;
  const ExpectedTables& expected_;
  const GameSources& sources_;
  VerifiedCopy copy_;
};

}  // namespace loader
