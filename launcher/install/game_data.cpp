/*
 * Copies the files of both discs and the title update into the launcher's folders through one
 * shared VerifiedCopy, then decides whether the result may be used. The target functions pair a
 * destination with its entry in the release list and a label; the space estimate and the copies
 * both use them, so they agree on where a file lies. Each step reports its own failure and returns
 * false. VerifyKnownDump reads the differences that the copies gathered and hashes a file they
 * wrote, so it must run last.
 */
#include "launcher/install/game_data.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "launcher/install/part_file.h"
#include "launcher/install/safe_path.h"
#include "launcher/run/file_utilities.h"
#include "launcher/sources/stfs.h"
#include "support/text.h"

namespace loader {
namespace {

// 3 GiB on top of the copies. The shift is done in 64 bits because the value doesn't fit an int.
constexpr uint64_t kHeadroomBytes = uint64_t{3} << 30;
constexpr size_t kExamplesInQuestion = 5;

// All or nothing: a file of another size, or one the list doesn't know, counts as zero, so its
// full size stays in the space needed.
uint64_t CreditExistingFile(const CopyTarget& target) {
  return target.known && HasSize(target.destination, target.known->size) ? target.known->size : 0;
}

// The number is that of all differing files, while the examples stop at five: 12 labels give "12
// file(s)" and five names.
std::string DifferencesQuestion(std::span<const std::string> labels) {
  return fmt::format(
      "{} file(s) differ from a known good dump of the game, for example:\n\n  {}\n\n"
      "A damaged or modified dump can crash or misbehave. Continue anyway?",
      labels.size(), fmt::join(labels.first(std::min(labels.size(), kExamplesInQuestion)), "\n  "));
}

}  // namespace

// All three arguments are kept by reference and must outlive this object.
GameDataCopy::GameDataCopy(Run& run, const ExpectedTables& expected, const GameSources& sources)
    : run_(run), expected_(expected), sources_(sources), copy_(run, expected.TotalCopyBytes()) {}

bool GameDataCopy::CheckFreeSpace() const {
  const std::optional<uint64_t> free = run_.machine.FreeDiskBytes(run_.folders.launcher);
  // When the free space can't be found out, the install goes on rather than being refused.
  if (!free) return true;
  // With 7 GiB to copy and 2 GiB in place, 7 + 3 - 2 = 8 GiB must be free. The numbers are
  // unsigned, so the headroom is added before anything is taken off.
  const uint64_t needed = expected_.TotalCopyBytes() + kHeadroomBytes - BytesInPlace();
  return *free >= needed ||
         run_.report.Fail(fmt::format("Not enough free space for the game: {} needed, {} free.",
                                      FormatGigabytes(needed), FormatGigabytes(*free)));
}

// Must cover the same files as the total it is subtracted from. A kind of file left out here would
// be demanded again in full when an install is repeated.
uint64_t GameDataCopy::BytesInPlace() const {
  uint64_t bytes =
      CreditExistingFile(UpdateExecutableTarget()) + CreditExistingFile(UpdateArchiveTarget());
  for (const auto& [path, known] : expected_.disc2) bytes += CreditExistingFile(Disc2Target(path));
  for (const auto& [key, known] : expected_.part) bytes += CreditExistingFile(PackageTarget(key));
  return bytes;
}

bool GameDataCopy::CopyDisc2() {
  run_.report.Log("Copying Disc 2 game files");
  for (const auto& [path, known] : expected_.disc2) {
    const Entry* entry = sources_.disc2->Find(path);
    if (!entry)
      return run_.report.Fail("Disc 2 is missing " + sarn::Printable(path) +
                              ". The image is incomplete.");
    if (!copy_.CopyEntry(*sources_.disc2, *entry, Disc2Target(path))) return false;
  }
  return true;
}

// Both entries are dereferenced unchecked: OpenSources hands out sources only after it has found
// the two.
bool GameDataCopy::CopyTitleUpdate() {
  run_.report.Log("Copying the title update");
  return copy_.CopyEntry(*sources_.update, *sources_.update_executable, UpdateExecutableTarget()) &&
         copy_.CopyEntry(*sources_.update, *sources_.update_archive, UpdateArchiveTarget());
}

bool GameDataCopy::UnpackDisc1() {
  run_.report.Log("Unpacking the Disc 1 install partitions");
  for (int index = 0; index < kInstallPackageCount; ++index) {
    if (!UnpackPackage(index)) return false;
  }
  return true;
}

// Judges the package's whole file table before it writes the first member, so a package refused
// for its names or for a missing file leaves nothing of its own behind. Packages unpacked before
// it stay in place.
bool GameDataCopy::UnpackPackage(int index) {
  const std::string name = InstallPackageName(index);
  const Entry* stored = FindInstallPackage(*sources_.disc1, index);
  if (!stored) return run_.report.Fail("Disc 1 is missing install package " + name);
  std::string error;
  std::unique_ptr<Blob> blob = sources_.disc1->OpenBlob(*stored, error);
  if (!blob) return run_.report.Fail("Disc 1: " + error);
  // The package takes over the blob, and the copies at the end read from it, so `package` must
  // live until they are done.
  const std::unique_ptr<Source> package = OpenStfs(std::move(blob), error);
  if (!package) return run_.report.Fail("Disc 1 package " + name + ": " + error);

  const std::vector<Entry>& members = package->entries();
  // Member names come from the disc and are joined to the packages folder, so a path that climbs
  // out with ".." could write elsewhere.
  const auto unsafe = std::ranges::find_if_not(members, IsSafeRelativePath, &Entry::path);
  if (unsafe != members.end()) {
    return run_.report.Fail(fmt::format("Disc 1 package {}: \"{}\" is not a safe file name.", name,
                                        sarn::Printable(unsafe->path)));
  }
  // A later member would replace one that has already been checked.
  std::vector<std::string_view> paths;
  // The views point into the strings of `members`, which the package owns and which don't change
  // here.
  paths.reserve(members.size());
  for (const Entry& member : members) paths.push_back(member.path);
  if (const auto shared = FindSharedFile(paths, kPartSuffix)) {
    return run_.report.Fail(
        fmt::format("Disc 1 package {}: \"{}\" and \"{}\" would be written to the same file.", name,
                    sarn::Printable(shared->first), sarn::Printable(shared->second)));
  }
  if (const std::optional<std::string> missing = FirstListedAbsent(name, members)) {
    return run_.report.Fail(fmt::format(
        "Disc 1 package {} has no {}, which the release list names. The disc is damaged or "
        "incomplete.",
        name, sarn::Printable(*missing)));
  }
  // Stops at the first copy that fails. The key has the form the release list uses, such as
  // "4A4B0C1300000000/" followed by the member's path.
  return std::ranges::all_of(members, [&](const Entry& member) {
    return copy_.CopyEntry(*package, member, PackageTarget(name + "/" + member.path));
  });
}

// A package may hold more than the list names, but not less: a damaged file table can leave out
// members, and the install would end without them.
std::optional<std::string> GameDataCopy::FirstListedAbsent(const std::string& package,
                                                           std::span<const Entry> members) const {
  std::set<std::string_view> paths;
  for (const Entry& member : members) paths.insert(member.path);
  // The slash ends the name, so a package whose name merely begins with this one doesn't match.
  const std::string prefix = package + "/";
  // The keys are sorted, so those with this prefix lie side by side: lower_bound finds the first,
  // and the first key without the prefix ends the walk. A package that the list doesn't name gives
  // no rounds and nothing absent.
  for (auto listed = expected_.part.lower_bound(prefix);
       listed != expected_.part.end() && listed->first.starts_with(prefix); ++listed) {
    std::string path = listed->first.substr(prefix.size());
    if (!paths.contains(path)) return path;
  }
  return std::nullopt;
}

// The two findings that nothing can override come before the question, so the user is never asked
// to accept a dump that would be refused anyway.
bool GameDataCopy::VerifyKnownDump() const {
  const std::vector<std::string>& differing = copy_.differing();
  // Looks for the file name in the label that UpdateExecutableTarget writes, so a label without
  // "default.xexp" would turn this stop into a mere question. "default.xex" lacks the last letter
  // and doesn't match.
  const auto names_update = [](const std::string& label) {
    return label.find(kUpdateExecutableName) != std::string::npos;
  };
  if (std::ranges::any_of(differing, names_update)) {
    return run_.report.Fail(
        "Your title update is not Title Update 27 for this game (its default.xexp differs). The "
        "recompilation is made for TU27 only.");
  }
  const CopyTarget executable = Disc2Target(kExecutableName);
  // Hashes the file now in the data folder instead of searching the labels. An executable that the
  // list doesn't name is refused too, as there is nothing to compare it with.
  if (!executable.known || Sha256File(executable.destination) != executable.known->sha256) {
    return run_.report.Fail(
        "Your Disc 2 executable (default.xex) differs from the one this recompilation was made "
        "for, so it cannot be used.");
  }
  if (differing.empty()) {
    run_.report.Log("All files match the known good dump.");
    return true;
  }
  // Only a refusal reaches Fail, which then turns the user's answer into a reported stop.
  return run_.ui().Ask(DifferencesQuestion(differing)) ||
         run_.report.Fail("Stopped: some game files differ from a known good dump.");
}

// The raw path finds the list entry; the printable form is for the label alone.
CopyTarget GameDataCopy::Disc2Target(const std::string& path) const {
  return {run_.folders.GameData() / sarn::PathFromUtf8(path), FindExpected(expected_.disc2, path),
          "Disc 2: " + sarn::Printable(path)};
}

CopyTarget GameDataCopy::UpdateExecutableTarget() const {
  return {run_.folders.GameData() / kUpdateExecutableName,
          FindExpected(expected_.tu, kUpdateExecutableName), "TU: default.xexp"};
}

// Unlike the update's executable, the archive goes to the update folder, not the game data folder.
CopyTarget GameDataCopy::UpdateArchiveTarget() const {
  return {run_.folders.UpdateData() / kUpdateArchiveName,
          FindExpected(expected_.tu, kUpdateArchiveName), "TU: update.pqz"};
}

// The package name in the key becomes a folder, so members of the same name in two packages don't
// replace each other.
CopyTarget GameDataCopy::PackageTarget(const std::string& key) const {
  return {run_.folders.Packages() / sarn::PathFromUtf8(key), FindExpected(expected_.part, key),
          "Disc 1: " + sarn::Printable(key)};
}

}  // namespace loader
