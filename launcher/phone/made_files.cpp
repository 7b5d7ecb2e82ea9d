/*
 * Vouches for files by size first and then by digest against the journal, and keeps those that
 * passed in held_, so that Holds does not hash them a second time until Remove or Forget drops
 * them.
 */
#include "launcher/phone/made_files.h"

#include "launcher/run/file_utilities.h"
#include "support/files.h"

namespace loader {

bool MadeFiles::Holds(const Path& file) {
  if (held_.contains(file)) return true;
  const Expected* made = journal_.Find(file);
  // The cheap size test spares hashing a file cut short; one that cannot be hashed has an empty
  // digest and differs too.
  if (!made || !HasSize(file, made->size) || Sha256File(file) != made->sha256) return false;
  held_.insert(file);
  return true;
}

void MadeFiles::Remove(const Path& file) {
  sarn::RemoveFile(file);
  held_.erase(file);
}

void MadeFiles::Record(const Path& file) {
  const std::optional<std::string> digest = Sha256File(file);
  if (!digest) return;
  std::error_code failure;
  journal_.RecordInstalled(file, {std::filesystem::file_size(file, failure), *digest});
  held_.insert(file);
}

void MadeFiles::RecordNew(const Path& folder) {
  for (const Path& file : ListFolder(folder)) {
    std::error_code failure;
    if (!held_.contains(file) && std::filesystem::is_regular_file(file, failure)) Record(file);
  }
}

void MadeFiles::Forget() {
  sarn::RemoveFile(record_);
  journal_ = ResumeJournal(record_);
  held_.clear();
}

}  // namespace loader
