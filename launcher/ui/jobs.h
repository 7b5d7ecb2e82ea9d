#pragma once

#include <optional>
#include <string_view>

#include "launcher/install/game_sources.h"
#include "launcher/run/install_ui.h"
#include "launcher/system/machine.h"

namespace loader {

enum class JobKind { kInstall, kIphoneBuild, kAndroidBuild };

// A long piece of work that the window or the command line can ask for.
struct Job {
  JobKind kind = JobKind::kInstall;
  // An install's only.
  Picks picks = {};
};

// Runs on the calling thread. On failure the empty `error` gets one message for the user.
bool RunJob(const Job& job, const std::filesystem::path& root, const Machine& machine,
            InstallUi& ui, std::string& error);

// The job that the command line wants done without a window. Options count wherever they stand in
// the text, also as a part of something longer.
std::optional<JobKind> UnattendedJobOf(std::string_view command_line);

// Whether an installed game waits for the setup window rather than starting at once: when Shift
// is held at start, or the command line holds "--setup" in the same way as the options above.
bool WantsSetupWindow(std::string_view command_line, bool shift_held);

// Does the job, an install with the picks of "launcher.ini", and returns the exit code. The last
// line of the job's log is "done" or the error.
int RunUnattended(JobKind kind, const std::filesystem::path& root, const Machine& machine);

}  // namespace loader
