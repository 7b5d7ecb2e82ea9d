/*
 * Replays the journal file into a table on construction, then adds each finished copy to both the
 * file and the table, keyed by the destination in UTF-8.
 */
#include "launcher/install/resume_journal.h"

#include <fmt/format.h>

#include <sstream>

#include "launcher/run/text_file.h"
#include "support/text.h"

namespace loader {

ResumeJournal::ResumeJournal(std::filesystem::path file) : file_(std::move(file)) {
  const auto lines = ReadLines(file_);
  if (!lines) return;
  for (const std::string& line : *lines) {
    std::istringstream fields(line);
    Expected copied;
    std::string size;
    if (!(fields >> copied.sha256 >> size)) break;
    const std::optional<uint64_t> bytes = ParseSize(size);
    if (!bytes) break;
    copied.size = *bytes;
    std::string destination;
    // The destination comes last and takes the rest of the line, so blanks inside a path survive;
    // only those before it are skipped.
    std::getline(fields >> std::ws, destination);
    // A later line for the same destination replaces the earlier one, so the newest copy counts.
    install_state_[destination] = copied;
  }
}

const Expected* ResumeJournal::Find(const std::filesystem::path& destination) const {
  return FindExpected(install_state_, sarn::PathToUtf8(destination));
}

void ResumeJournal::RecordInstalled(const std::filesystem::path& destination,
                                    const Expected& copied) {
  const std::string key = sarn::PathToUtf8(destination);
  LogFile(file_).WriteLine(fmt::format("{} {} {}", copied.sha256, copied.size, key));
  install_state_[key] = copied;
}

}  // namespace loader
