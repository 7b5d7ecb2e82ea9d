#pragma once

#include <filesystem>
#include <set>

#include "launcher/install/resume_journal.h"

namespace loader {

// What a phone build made in the folder that it packs, by size and digest, so that a later build
// keeps only the files that still hold those bytes: one cut short or changed since is made again.
// The record lies beside that folder, which is packed whole.
class MadeFiles {
 public:
  using Path = std::filesystem::path;

  explicit MadeFiles(Path record) : record_(std::move(record)), journal_(record_) {}

  // True when the file holds what was recorded for it.
  bool Holds(const Path& file);
  // Deletes the file, so that the build makes it again.
  void Remove(const Path& file);
  // A line that cannot be written only costs a later build the file once more.
  void Record(const Path& file);
  // Records each file in the folder that was not found holding its record.
  void RecordNew(const Path& folder);
  // For a folder that is made afresh.
  void Forget();

 private:
  Path record_;
  ResumeJournal journal_;
  std::set<Path> held_;
};

}  // namespace loader
