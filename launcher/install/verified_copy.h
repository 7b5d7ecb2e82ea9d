#pragma once

#include <optional>
#include <string>
#include <vector>

#include "launcher/install/resume_journal.h"
#include "launcher/run/run.h"
#include "launcher/sources/source.h"

namespace loader {

class PartFile;

// Where a file goes and what it should be.
struct CopyTarget {
  std::filesystem::path destination;
  // Null when the release list does not know the file: nothing is compared then.
  const Expected* known = nullptr;
  // Names the file to the user.
  std::string label;
};

// Copies files out of sources, hashing them on the way and skipping what an earlier run finished.
// A destination only ever holds a whole file.
class VerifiedCopy {
 public:
  // `expected_bytes` is the size of all the copies to come, for the progress bar.
  VerifiedCopy(Run& run, uint64_t expected_bytes);

  // A file that differs from what is known is no failure: it is put in place and listed.
  bool CopyEntry(Source& source, const Entry& entry, const CopyTarget& target);

  // The labels of the files that differ, in the order of their copies.
  const std::vector<std::string>& differing() const { return differing_; }

 private:
  bool IsInPlace(const Entry& entry, const CopyTarget& target) const;
  // Returns the digest.
  std::optional<std::string> Stream(Source& source, const Entry& entry, const CopyTarget& target,
                                    PartFile& part);
  bool WithdrawInstallMarker();
  void ReportCopyProgress(uint64_t more_bytes);

  Run& run_;
  ResumeJournal journal_;
  std::vector<std::string> differing_;
  uint64_t expected_bytes_;
  uint64_t copied_bytes_ = 0;
};

}  // namespace loader
