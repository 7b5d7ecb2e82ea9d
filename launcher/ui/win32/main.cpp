/*
 * Chooses between an unattended job, a direct start of the installed game and the setup window.
 * The command line is looked at first, so an unattended job shows no window from here. When the
 * game fails to start, the error is shown and control falls through to setup instead of ending.
 */
#include <windows.h>

#include "launcher/install/game_start.h"
#include "launcher/install/launcher_folder.h"
#include "launcher/ui/jobs.h"
#include "launcher/ui/win32/dialogs.h"
#include "launcher/ui/win32/setup_window.h"
#include "support/files.h"
#include "support/text.h"

namespace loader {
namespace {

int Main(HINSTANCE instance, const std::string& command_line, int show_command) {
  const std::filesystem::path root = sarn::ExecutableDir();
  if (const std::optional<JobKind> job = UnattendedJobOf(command_line)) {
    return RunUnattended(*job, root, ThisMachine());
  }
  std::string error;
  // The thread's own key state, not the asynchronous one.
  if (IsInstalled(root) && !WantsSetupWindow(command_line, GetKeyState(VK_SHIFT) < 0)) {
    if (LaunchGame(root, error)) return 0;
    ShowMessage(nullptr, error, L"Sarn recomp", MB_ICONERROR);
  }
  // Stands between both routes to the window, first setup and failed launch, and ends with exit
  // code 1 on failure.
  if (!CheckLauncherFolder(root, ThisMachine(), error)) {
    ShowMessage(nullptr, error, L"Sarn recomp setup", MB_ICONERROR);
    return 1;
  }
  RunSetupWindow(instance, show_command, root);
  return 0;
}

}  // namespace
}  // namespace loader

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR command_line, int show_command) {
  return loader::Main(instance, sarn::ToUtf8(command_line ? command_line : L""), show_command);
}
