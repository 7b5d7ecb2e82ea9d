// Input: the text of "install_state.txt", which an interrupted install may have cut anywhere.
#include "fuzz/fuzz.h"
#include "launcher/install/resume_journal.h"

namespace sarn::fuzz {

// Whatever the file held, a copy recorded in it is later remembered rightly or not at all. The
// stump of a cut line may stick to its digest, which then matches nothing and costs one more copy.
void Fuzz(Bytes input) {
  const std::filesystem::path file = AsFile(input);
  const std::filesystem::path destination = "/game/data/a file.pqz";
  const loader::Expected copied = {300'001, std::string(64, 'c')};
  const auto is_right = [&](const loader::Expected* found) {
    return found && found->size == copied.size && found->sha256.ends_with(copied.sha256);
  };

  loader::ResumeJournal journal(file);
  const bool was_listed = journal.Find(destination) != nullptr;
  journal.RecordInstalled(destination, copied);
  SARN_REQUIRE(is_right(journal.Find(destination)));

  const loader::ResumeJournal next_run(file);
  const loader::Expected* remembered = next_run.Find(destination);
  SARN_REQUIRE(was_listed || !remembered || is_right(remembered));
}

}  // namespace sarn::fuzz
