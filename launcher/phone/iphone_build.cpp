/*
 * Builds the iPhone app by copying the released one into a "Payload" folder, linking the game
 * library into it, adding shaders and settings, and packing the result. The folder stays between
 * runs: compiling, copying and linking are skipped while the library and the main program are
 * still the expected ones. Shaders, release list and arguments are brought up to date on each run.
 */
#include "launcher/phone/build_steps.h"
#include "launcher/phone/phone_build.h"
#include "launcher/run/file_utilities.h"

namespace loader {
namespace {

using Path = std::filesystem::path;

constexpr const char* kReleaseFiles[] = {
    "ios/SARN.app/sarn",
    "ios/SARN.app/libquorruntime.dylib",
    "ios/SARN.app/libquorgpu-xenos.dylib",
    "ios/SARN.app/libMoltenVK.dylib",
    "ios/SARN.app/Info.plist",
    "ios/libSystem_ios.tbd",
    "ios/interface/sarn_game.undefs",
    "ios/include/simde/x86/sse4.1.h",
};

// Each string becomes one line of "args.txt" and may hold several arguments. The file is written
// on each build, so a change here reaches the app without compiling the game again.
std::vector<std::string> HostArguments() {
  return {
      "--gpu_plugin=xenos --headless=true",
      "--sarn_native=on --gpu_skip_rendering=true --gpu_skip_rendering_lag_ms=6",
      "--vsync=false --sarn_native_vsync=true --sarn_fps_limit=30",
      "--audio_device_frames=256",
      "--log_level=info --log_file=logs/sarn.log --log_max_file_size_mb=16 --log_max_files=2",
      "--sarn_native_texture_budget_mb=192",
      "--window_presenter=false",
      "--sarn_native_fetch_resolves=false",
  };
}

class IphoneBuild {
 public:
  explicit IphoneBuild(Run& run) : run_(run) {}

  bool BuildIphone() {
    // UpdateApplication has to come first: it may delete the whole payload folder, and the later
    // steps add their files inside it.
    const bool ready = BeginPhoneBuild(run_, "iPhone", kReleaseFiles) && UpdateApplication() &&
                       TranslateNewShaders(run_, made_, app_ / "spirv", Phone::kIphone) &&
                       AddReleaseList(run_, app_, "the iPhone app") &&
                       AddTextFile(run_, app_ / "args.txt", HostArguments());
    if (!ready) return false;
    RemoveAll(output_ / "Documents");
    const Path archive = output_ / "SARN.ipa";
    // The folder packed is "Payload" itself, so its name is handed over as the prefix for the
    // entries.
    if (!Pack(run_, payload_, "Payload/", archive, /*mark_executables=*/true)) return false;
    FinishPhoneBuild(
        run_, "iPhone", archive,
        "Done: iphone/SARN.ipa in the game folder. Install it with Sideloadly or AltStore.");
    return true;
  }

 private:
  bool ApplicationIsCurrent() {
    if (!made_.Holds(library_)) return false;
    const std::optional<std::string> digest = Sha256File(app_ / "sarn");
    // The first test matters when neither file can be read: two empty optionals compare equal and
    // would pass for a current app.
    return digest && digest == Sha256File(released_app_ / "sarn");
  }

  // Compiles first, so that a failure there leaves the previous application in place.
  bool UpdateApplication() {
    if (ApplicationIsCurrent()) {
      run_.report.Log("The iPhone app is current: translating new shaders only");
      return true;
    }
    ExpectedTables expected;
    // A failure here or in the compile leaves the previous app untouched, since nothing is deleted
    // before CopyApplication.
    if (!expected.Load(run_.folders.ReleaseList(), run_.report.error())) return false;
    const std::optional<ObjectFiles> objects = CompileForPhone(run_, expected, kIphoneTarget);
    // The copy has to come before the link, because it deletes the folder that the library is
    // linked into.
    return objects && CopyApplication() &&
           LinkPhoneLibrary(run_, made_, kIphoneTarget, *objects, library_);
  }

  bool CopyApplication() {
    RemoveAll(payload_);
    // The list lies outside the payload folder and would otherwise still name the deleted files.
    // The library is recorded again only after linking, so a run that stops in between is not
    // taken for a current app.
    made_.Forget();
    const std::error_code failure = CopyFolder(released_app_, app_);
    return !failure || run_.report.Fail("Could not copy the iPhone app: " + failure.message());
  }

  // Keep this order: `run_` initializes the two root paths, and the others build on those.
  Run& run_;
  const Path released_app_ = run_.folders.launcher / "ios" / "SARN.app";
  const Path output_ = run_.folders.game / "iphone";
  const Path payload_ = output_ / "Payload";
  const Path app_ = payload_ / "SARN.app";
  const Path library_ = app_ / "sarn_game.dylib";
  MadeFiles made_{output_ / "app_files.txt"};
};

}  // namespace

bool RunIphoneBuild(const Folders& folders, const Machine& machine, InstallUi& ui,
                    std::string& error) {
  Run run(folders, machine, ui, "iphone.log", error);
  // Nothing of the build is set up unless the data folder could be held first.
  return (run.HoldDataFolder() && IphoneBuild(run).BuildIphone()) || run.report.Abort();
}

}  // namespace loader
