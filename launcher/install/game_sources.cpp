/*
 * Opens the user's three picks and checks that they look like the two discs and the title update,
 * stopping at the first problem with a message that names the pick at fault. OpenSources runs the
 * steps in order, since each relies on what the one before has opened. The update entries it hands
 * out point into the opened update, so they are valid only as long as that source lives. Moving
 * GameSources moves the owning pointers, not the sources, and keeps them valid.
 */
#include "launcher/install/game_sources.h"

#include <fmt/format.h>

#include "launcher/sources/stfs.h"
#include "support/text.h"

namespace loader {
namespace {

bool OpenDiscs(const Picks& picks, GameSources& sources, Reporter& report) {
  std::string error;
  sources.disc2 = OpenSource(picks.disc2, error);
  if (!sources.disc2) return report.Fail("Disc 2: " + error);
  sources.disc1 = OpenSource(picks.disc1, error);
  if (!sources.disc1) return report.Fail("Disc 1: " + error);
  return true;
}

// A swap is looked for first: a Disc 2 pick without the archives but with an install package gets
// the advice to swap. After the general check that hint would never be reached, because the
// missing archives would already have failed it.
bool CheckDiscs(const Source& disc1, const Source& disc2, Reporter& report) {
  const bool has_archives = disc2.Find("xbox360b.pqz") && disc2.Find("audio_rel.pqz");
  if (!has_archives && FindInstallPackage(disc2, 0)) {
    return report.Fail("The file picked as Disc 2 is Disc 1 (Install). Swap the two discs.");
  }
  if (!has_archives || !disc2.Find(kExecutableName)) {
    return report.Fail("Disc 2 (Play) is missing game files. Pick the Disc 2 image or folder.");
  }
  if (!FindInstallPackage(disc1, 0)) {
    return report.Fail(
        R"(Disc 1 (Install) has no install packages (content\0000000000000000\4A4B0C13\00000002). )"
        "Pick the Disc 1 image or folder.");
  }
  return true;
}

bool OpenUpdate(const std::filesystem::path& pick, GameSources& sources, Reporter& report) {
  std::string error;
  std::error_code ignored;
  // With an error code, is_directory returns false instead of throwing, so a path that doesn't
  // exist goes on to OpenFileBlob, whose error is then shown.
  if (std::filesystem::is_directory(pick, ignored)) {
    sources.update = OpenSource(pick, error);
  } else if (std::unique_ptr<Blob> file = OpenFileBlob(pick, error)) {
    if (!IsStfsPackage(*file)) {
      return report.Fail(
          "The title update file is not an Xbox 360 package. Pick the TU27 file itself (for "
          "example tu00000009_00000000), not a zip.");
    }
    sources.update = OpenStfs(std::move(file), error);
  }
  // The update is still null if any of the three ways to open it failed, and `error` is what that
  // call left.
  return sources.update || report.Fail("Title update: " + error);
}

bool FindUpdateFile(const Source& update, const std::string& name, const Entry*& entry,
                    Reporter& report) {
  // The first hit wins: an update that holds the file for both discs yields the one under disc002,
  // and disc001 is the last resort.
  for (const char* folder : {"disc002/", "", "disc001/"}) {
    entry = update.Find(folder + name);
    if (entry) return true;
  }
  return report.Fail("The title update has no " + name + ". Pick Title Update 27.");
}

}  // namespace

std::optional<GameSources> OpenSources(const Picks& picks, Reporter& report) {
  report.ui().Stage("Reading your discs and title update...");
  GameSources sources;
  // The short circuit guards the dereferences: both discs are open before CheckDiscs runs, and the
  // update before it is searched.
  if (!OpenDiscs(picks, sources, report) || !CheckDiscs(*sources.disc1, *sources.disc2, report) ||
      !OpenUpdate(picks.update, sources, report) ||
      !FindUpdateFile(*sources.update, kUpdateExecutableName, sources.update_executable, report) ||
      !FindUpdateFile(*sources.update, kUpdateArchiveName, sources.update_archive, report)) {
    return std::nullopt;
  }
  report.Log("Disc 1: " + sarn::Printable(sources.disc1->Name()));
  report.Log("Disc 2: " + sarn::Printable(sources.disc2->Name()));
  report.Log("Title update: " + sarn::PrintablePath(picks.update));
  return sources;
}

// The index is padded with zeros to eight digits: 3 gives "4A4B0C1300000003".
std::string InstallPackageName(int index) { return fmt::format("4A4B0C13{:08}", index); }

const Entry* FindInstallPackage(const Source& disc, int index) {
  return disc.Find("content/0000000000000000/4A4B0C13/00000002/" + InstallPackageName(index));
}

}  // namespace loader
