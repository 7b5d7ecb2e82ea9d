/*
 * Maps command-line options to jobs and runs a job, either for a window that supplies its own
 * InstallUi or unattended with a FileUi. RunUnattended chains the folder check, the reading of the
 * picks and RunJob, all of which report through one `error` string.
 */
#include "launcher/ui/jobs.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "launcher/install/installer.h"
#include "launcher/install/launcher_folder.h"
#include "launcher/phone/phone_build.h"
#include "launcher/ui/file_ui.h"
#include "launcher/ui/launcher_ini.h"

namespace loader {
namespace {

struct UnattendedMode {
  std::string_view option;
  JobKind kind;
  const char* log_name;
};

// The first that is present wins.
constexpr std::array<UnattendedMode, 3> kUnattendedModes = {{
    {"--unattended", JobKind::kInstall, "unattended.txt"},
    {"--iphone", JobKind::kIphoneBuild, "iphone_unattended.txt"},
    {"--android", JobKind::kAndroidBuild, "android_unattended.txt"},
}};

// Sets `picks` only on success; otherwise `error` says what is wrong with the file.
bool LoadPicks(const std::filesystem::path& root, Picks& picks, std::string& error) {
  const PickTexts texts = LoadLauncherIni(root);
  const auto damaged = std::ranges::find_if(
      texts, [](const std::string& text) { return text.find('\0') != text.npos; });
  if (damaged != texts.end()) {
    error = fmt::format(R"(data\launcher.ini holds a NUL byte in line {}.)",
                        damaged - texts.begin() + 1);
    return false;
  }
  // Missing lines load as empty texts, so this catches a missing or short file as well as a blank
  // line.
  if (std::ranges::count(texts, "") != 0) {
    error = R"(data\launcher.ini needs three lines: Disc 1, Disc 2, Title Update)";
    return false;
  }
  picks = ToPicks(texts);
  return true;
}

}  // namespace

bool RunJob(const Job& job, const std::filesystem::path& root, const Machine& machine,
            InstallUi& ui, std::string& error) {
  if (job.kind == JobKind::kInstall) return RunInstall(root, job.picks, machine, ui, error);
  const auto build = job.kind == JobKind::kAndroidBuild ? RunAndroidBuild : RunIphoneBuild;
  return build(Folders::At(root), machine, ui, error);
}

std::optional<JobKind> UnattendedJobOf(std::string_view command_line) {
  // The order of the table decides, not that of the command line: "--android --iphone" gives the
  // iPhone build.
  for (const UnattendedMode& mode : kUnattendedModes) {
    if (command_line.find(mode.option) != std::string_view::npos) return mode.kind;
  }
  return std::nullopt;
}

bool WantsSetupWindow(std::string_view command_line, bool shift_held) {
  return shift_held || command_line.find("--setup") != std::string_view::npos;
}

int RunUnattended(JobKind kind, const std::filesystem::path& root, const Machine& machine) {
  // The result is used without a check, so every JobKind must keep a row in the table.
  const auto* mode = std::ranges::find(kUnattendedModes, kind, &UnattendedMode::kind);
  FileUi ui(Folders::At(root).Logs() / mode->log_name);
  Job job = {kind};
  std::string error;
  // The order matters: the first step that fails stops the rest, and its message is the one
  // logged. Only an install needs picks, so the phone builds run without the ini file.
  const bool done = CheckLauncherFolder(root, machine, error) &&
                    (kind != JobKind::kInstall || LoadPicks(root, job.picks, error)) &&
                    RunJob(job, root, machine, ui, error);
  ui.Log(done ? "done" : "error: " + error);
  return done ? 0 : 1;
}

}  // namespace loader
