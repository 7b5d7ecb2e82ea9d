#pragma once

#include <filesystem>

#include "launcher/run/release_list.h"

namespace loader {

// "install_state.txt": the files copied since the last finished install, with the digests that
// they had, so that an interrupted install goes on where it stopped. Each line is
// "<sha256> <size> <destination>". The phone builds keep what they made in the same form.
class ResumeJournal {
 public:
  // Reads the journal up to its first damaged line. A missing one is empty.
  explicit ResumeJournal(std::filesystem::path file);

  // Null when the destination is not recorded.
  const Expected* Find(const std::filesystem::path& destination) const;
  // A line that cannot be written only costs a later run one more copy.
  void RecordInstalled(const std::filesystem::path& destination, const Expected& copied);

 private:
  std::filesystem::path file_;
  ExpectedTable install_state_;
};

}  // namespace loader
