/*
 * Runs the whole install as one chain: load the release list, bring in and judge the game's files,
 * generate, compile and link the game library, then mark the install as finished. Each step
 * returns false to end the chain, and later steps count on what earlier ones left on disk. The
 * release list, loaded first, is what the path check, the copies and the build all work from.
 */
#include "launcher/install/installer.h"

#include "launcher/install/game_data.h"
#include "launcher/install/launcher_folder.h"
#include "launcher/install/path_length.h"
#include "launcher/run/file_utilities.h"
#include "launcher/toolchain/codegen.h"
#include "launcher/toolchain/compile.h"
#include "launcher/toolchain/link.h"
#include "support/text.h"

namespace loader {
namespace {

class Installer {
 public:
  explicit Installer(Run& run) : run_(run) {}

  bool Install(const Picks& picks) {
    run_.report.Log("---- install started");
    return LoadRelease() && InstallGameData(picks) && BuildGameLibrary() && Finish();
  }

 private:
  // CheckPathLengths comes last because it walks the list that Load has just filled.
  bool LoadRelease() {
    return CheckLauncherFolder(run_.folders.launcher, run_.machine, run_.report.error()) &&
           expected_.Load(run_.folders.ReleaseList(), run_.report.error()) && CheckPathLengths();
  }

  bool InstallGameData(const Picks& picks) {
    const std::optional<GameSources> sources = OpenSources(picks, run_.report);
    if (!sources) return false;
    // Keeps references to the sources and the list, so `sources` must be declared before it. Both
    // are gone on return, which closes the discs before the build.
    GameDataCopy data(run_, expected_, *sources);
    return data.CheckFreeSpace() && data.CopyDisc2() && data.CopyTitleUpdate() &&
           data.UnpackDisc1() && data.VerifyKnownDump();
  }

  // The launcher writes the game's files through calls that take long paths, but the tools and
  // the removal of the work folder do not, and would fail only after the copy.
  bool CheckPathLengths() {
    const Folders& folders = run_.folders;
    std::vector<std::filesystem::path> paths;
    for (const auto& [path, known] : expected_.gen) {
      paths.push_back(folders.Generated() / sarn::PathFromUtf8(path));
    }
    // The names come from the function that belongs to the compile step, so the check covers the
    // paths that step reports for this list and target.
    const std::vector<std::filesystem::path> compile =
        CompilePaths(folders, expected_.gen, kWindowsTarget);
    paths.insert(paths.end(), compile.begin(), compile.end());
    // Joining an empty name gives the build folder a trailing separator. The library is measured
    // with ".new" added, four characters more than its final name.
    paths.insert(paths.end(), {folders.launcher / "quorlinkrd.exe", folders.Linker(),
                               folders.Build() / "", WithSuffix(folders.GameLibrary(), ".new")});
    const std::optional<std::string> too_long = FolderPathTooLong(paths);
    return !too_long || run_.report.Fail(*too_long);
  }

  bool BuildGameLibrary() {
    // The generated code is checked against the list before any of it is compiled.
    if (!RunCodegen(run_, expected_.gen) || !CheckGeneratedCode(run_, expected_.gen)) return false;
    const std::optional<ObjectFiles> objects = CompileGameCode(run_, expected_.gen, kWindowsTarget);
    if (!objects || !LinkGameLibrary(run_, kWindowsTarget, *objects, run_.folders.GameLibrary())) {
      return false;
    }
    run_.ui().Progress(1.0);
    return true;
  }

  // The marker is written before the build folder and the journal are removed, so if that fails,
  // both are still there.
  bool Finish() {
    if (!WriteInstallMarker(run_.folders)) {
      return run_.report.Fail("Could not write " +
                              sarn::PrintablePath(run_.folders.InstallMarker()));
    }
    RemoveAll(run_.folders.Build());
    RemoveAll(run_.folders.ResumeJournal());
    run_.ui().Stage("Done. Press Play.");
    run_.report.Log("---- install finished");
    return true;
  }

  Run& run_;
  ExpectedTables expected_;
};

}  // namespace

bool RunInstall(const std::filesystem::path& root, const Picks& picks, const Machine& machine,
                InstallUi& ui, std::string& error) {
  Run run(Folders::At(root), machine, ui, "install.log", error);
  // The installer is created only once the data folder is held. If either part fails, Abort runs
  // and its result is returned.
  return (run.HoldDataFolder() && Installer(run).Install(picks)) || run.report.Abort();
}

}  // namespace loader
