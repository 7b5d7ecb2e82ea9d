/*
 * Builds the Android pack in the game folder as a chain of steps that stops at the first failure.
 * The pack folder stays between runs: the game library is compiled and linked again only if it no
 * longer matches its record or the released host library has changed, while shaders are topped up
 * on each run. The digest in "pack.txt" ties a pack to its host library.
 */
#include "launcher/phone/build_steps.h"
#include "launcher/phone/phone_build.h"
#include "launcher/run/file_utilities.h"
#include "support/files.h"

namespace loader {
namespace {

using Path = std::filesystem::path;

constexpr const char* kHostLibrary = "android/link/libsarn_fast.so";
constexpr const char* kReleaseFiles[] = {
    kHostLibrary,
    "android/link/libquorruntime.so",
    "android/interface/sarn_game.exports",
    "android/interface/sarn_hooks.h",
    "android/include/simde/x86/sse4.1.h",
};

// In "pack.txt", before the digest of the host library that the pack was linked against.
constexpr std::string_view kShellKey = "shell ";

class AndroidBuild {
 public:
  explicit AndroidBuild(Run& run) : run_(run) {}

  bool BuildAndroid() {
    // The host library is hashed first because UpdateLibrary compares the digest and WriteRecord
    // stores it. The record is written after the library and the shaders, so a run that stops
    // during a rebuild leaves none, and the next one rebuilds.
    const bool built =
        BeginPhoneBuild(run_, "Android", kReleaseFiles) && HashHostLibrary() && UpdateLibrary() &&
        TranslateNewShaders(run_, made_, pack_ / "spirv", Phone::kAndroid) &&
        AddReleaseList(run_, pack_, "the Android pack") && WriteRecord() &&
        Pack(run_, pack_, "", archive_, /*mark_executables=*/false) && CopyApplication();
    if (!built) return false;
    FinishPhoneBuild(run_, "Android", archive_,
                     "Done: android/sarn-android-pack.zip in the game folder. Copy it and your "
                     "disc files to the phone, then open Sarn there and press Install.");
    return true;
  }

 private:
  bool HashHostLibrary() {
    // An empty digest stands for a failed read, so it never gets as far as the comparison or the
    // record.
    host_digest_ = Sha256File(run_.folders.launcher / kHostLibrary).value_or("");
    return !host_digest_.empty() || run_.report.Fail(std::string("Could not read ") + kHostLibrary);
  }

  bool LibraryIsCurrent() {
    std::string recorded;
    for (const std::string& line : ReadLines(record_).value_or(std::vector<std::string>())) {
      if (line.starts_with(kShellKey)) recorded = line.substr(kShellKey.size());
    }
    // Without a record `recorded` stays empty and cannot equal the digest, which is known by now
    // not to be empty.
    return recorded == host_digest_ && made_.Holds(library_);
  }

  bool UpdateLibrary() {
    if (LibraryIsCurrent()) {
      run_.report.Log("The Android game library is current: translating new shaders only");
      return true;
    }
    ExpectedTables expected;
    // Loaded before anything is removed, so a bad release list leaves the old pack alone.
    if (!expected.Load(run_.folders.ReleaseList(), run_.report.error())) return false;
    // This takes "pack.txt" and the translated shaders along. The list of made files lies outside
    // the pack, so it has to be cleared separately.
    RemoveAll(pack_);
    made_.Forget();
    sarn::CreateFolders(pack_);
    const std::optional<ObjectFiles> objects = CompileForPhone(run_, expected, kAndroidTarget);
    return objects && LinkPhoneLibrary(run_, made_, kAndroidTarget, *objects, library_);
  }

  bool WriteRecord() {
    const std::string lines[] = {"sarn-recomp android pack 1",
                                 std::string(kShellKey) + host_digest_};
    return AddTextFile(run_, record_, lines);
  }

  bool CopyApplication() {
    const Folders& folders = run_.folders;
    std::error_code failure;
    // Two different spellings can name one folder, and then the application is already in its
    // place. If the comparison itself fails, it yields false without throwing, and the copy is
    // tried.
    if (folders.launcher == folders.game || equivalent(folders.launcher, folders.game, failure)) {
      return true;
    }
    failure = CopyOver(folders.launcher / "android" / "SARN.apk", output_ / "SARN.apk");
    return !failure ||
           run_.report.Fail("Could not copy SARN.apk next to the pack: " + failure.message());
  }

  Run& run_;
  // These members are initialized in the order of their declaration: `run_` has to come before
  // `output_`, and `output_` before the paths built on it.
  const Path output_ = run_.folders.game / "android";
  const Path archive_ = output_ / "sarn-android-pack.zip";
  const Path pack_ = output_ / "pack";
  const Path library_ = pack_ / "libsarn_game.so";
  const Path record_ = pack_ / "pack.txt";
  MadeFiles made_{output_ / "pack_files.txt"};
  std::string host_digest_;
};

}  // namespace

bool RunAndroidBuild(const Folders& folders, const Machine& machine, InstallUi& ui,
                     std::string& error) {
  Run run(folders, machine, ui, "android.log", error);
  // The build object, and with it the list of made files, is only set up once the data folder is
  // held.
  return (run.HoldDataFolder() && AndroidBuild(run).BuildAndroid()) || run.report.Abort();
}

}  // namespace loader
