/*
 * Runs the setup window on the calling thread and at most one job on a second thread. Buttons
 * arrive as WM_COMMAND and start a job; its log lines, progress, questions and end come back as
 * posted messages, which Handle() turns into changes of the controls. An engaged job_ is the busy
 * state: StartJob() fills it and OnJobEnded() empties it. Closing the window ends the message
 * loop, after which the destructors stop and join a job that still runs.
 */
#include "launcher/ui/win32/setup_window.h"

#include <commctrl.h>
#include <objbase.h>

#include <thread>

#include "launcher/install/game_start.h"
#include "launcher/install/launcher_folder.h"
#include "launcher/ui/jobs.h"
#include "launcher/ui/launcher_ini.h"
#include "launcher/ui/win32/dialogs.h"
#include "launcher/ui/win32/setup_controls.h"
#include "launcher/ui/win32/window_ui.h"

namespace loader {
namespace {

using Path = std::filesystem::path;

constexpr const wchar_t* kWindowClass = L"SarnRecompSetup";
constexpr const wchar_t* kBoxTitle = L"Setup";
constexpr DWORD kWindowStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr int kIconResource = 1;

// A job on its own thread. Destroying this cancels the job and waits for it.
class JobThread {
 public:
  // The thread keeps a pointer to this object, so it must stay where it was built. The job and
  // root are copied, as the caller's may be gone before the thread reads them.
  JobThread(HWND window, const Job& job, const Path& root)
      : kind_(job.kind), ui_(window), thread_([this, job, root] {
          std::string error;
          const bool succeeded = RunJob(job, root, ThisMachine(), ui_, error);
          ui_.ReportEnd(succeeded, error);
        }) {}

  ~JobThread() {
    // Must come before the join: the thread may be waiting in Ask() for an answer that this thread
    // would have to give.
    ui_.Abandon();
    thread_.join();
  }

  JobKind kind() const { return kind_; }
  WindowUi& ui() { return ui_; }

 private:
  JobKind kind_;
  // Declared before the thread, so that it is built when the thread starts and outlives it.
  WindowUi ui_;
  std::thread thread_;
};

// What the window does. It is busy for as long as it has a job.
class SetupWindow {
 public:
  SetupWindow(HWND window, Path root) : window_(window), root_(std::move(root)), controls_(window) {
    const PickTexts picks = LoadLauncherIni(root_);
    for (int row = 0; row < SetupControls::kRows; ++row) controls_.SetPathText(row, picks[row]);
    ShowState();
    if (IsInstalled(root_)) controls_.SetStatus("Installed. Press Play, or Install to redo setup.");
  }

  // False leaves the message to the default procedure.
  bool Handle(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
      case WM_DESTROY:
        PostQuitMessage(0);
        return true;
      case WM_CLOSE:
        OnClose();
        return true;
      case WM_COMMAND:
        OnCommand(LOWORD(wparam));
        return true;
      case kLogMessage:
        // Taking the text also frees it, so it is done exactly once per message.
        controls_.AppendLogLine(TakePostedText(lparam));
        return true;
      case kStageMessage:
        controls_.SetStatus(TakePostedText(lparam));
        return true;
      case kProgressMessage:
        controls_.SetProgress(static_cast<int>(wparam));
        return true;
      case kJobEndedMessage:
        OnJobEnded(wparam != 0, TakePostedText(lparam));
        return true;
      case kQuestionMessage:
        OnQuestion(TakePostedText(lparam));
        return true;
      default:
        return false;
    }
  }

 private:
  // Asks about the installation anew, since a job can change it.
  void ShowState() { controls_.SetBusy(job_.has_value(), IsInstalled(root_)); }

  // Yes only destroys the window; the job is stopped later, when RunSetupWindow() destroys its
  // SetupWindow. The box handles messages while it is open, so the job may end before the user
  // answers.
  void OnClose() {
    if (!job_ || ShowMessage(window_, "Setup is running. Stop it and close?", kBoxTitle,
                             MB_ICONQUESTION | MB_YESNO)) {
      DestroyWindow(window_);
    }
  }

  void OnCommand(int id) {
    switch (id) {
      case kInstallButton:
        return StartInstall();
      case kIphoneButton:
        return StartJob({JobKind::kIphoneBuild});
      case kAndroidButton:
        return StartJob({JobKind::kAndroidBuild});
      case kCancelButton:
        return Cancel();
      case kPlayButton:
        return Play();
      default:
        break;
    }
    // Id 121 is the folder button of row 1, and 112 the file button of row 2, which is no disc and
    // so accepts any file. Notifications from the edit fields also come here and match nothing.
    for (int row = 0; row < SetupControls::kRows; ++row) {
      if (id == kFolderButton + row) Pick(row, PickKind::kFolder);
      if (id == kFileButton + row) {
        Pick(row, SetupControls::IsDiscRow(row) ? PickKind::kDiscImage : PickKind::kAnyFile);
      }
    }
  }

  void Pick(int row, PickKind kind) {
    if (const auto path = PickPath(window_, kind)) controls_.SetPathText(row, *path);
  }

  // The first empty row stops everything before the save. The paths are saved ahead of the job, so
  // they are filled in again at the next start even if it fails.
  void StartInstall() {
    PickTexts picks;
    for (int row = 0; row < SetupControls::kRows; ++row) {
      picks[row] = controls_.PathText(row);
      if (picks[row].empty()) {
        ShowMessage(window_, "Pick " + SetupControls::RowLabel(row) + " first.", kBoxTitle,
                    MB_ICONINFORMATION);
        return;
      }
    }
    SaveLauncherIni(root_, picks);
    StartJob({JobKind::kInstall, ToPicks(picks)});
  }

  void StartJob(const Job& job) {
    if (job_) return;
    controls_.ClearLog();
    try {
      // Built in place because the thread points into it. If no thread can be started, job_ stays
      // empty and ShowState() leaves the buttons usable.
      job_.emplace(window_, job, root_);
    } catch (const std::system_error& failure) {
      ShowFailure(std::string("Could not start the job: ") + failure.what());
    }
    ShowState();
  }

  void Cancel() {
    if (!job_) return;
    // Only raises a flag for the job to read. The window stays busy until kJobEndedMessage
    // arrives.
    job_->ui().Cancel();
    controls_.SetStatus("Cancelling...");
  }

  void Play() {
    std::string error;
    if (LaunchGame(root_, error)) {
      DestroyWindow(window_);
    } else {
      ShowMessage(window_, error, L"Play", MB_ICONERROR);
    }
  }

  void OnQuestion(const std::string& question) {
    const bool yes = ShowMessage(window_, question, kBoxTitle, MB_ICONWARNING | MB_YESNO);
    // The job was blocked in Ask() while the box was open, so it cannot have ended and job_ still
    // has a value.
    job_->ui().Answer(yes);
  }

  void OnJobEnded(bool succeeded, const std::string& error) {
    // Both values are read before the reset, which destroys their owner. ShowState() follows it,
    // as it reads job_.
    const JobKind kind = job_->kind();
    const bool cancelled = job_->ui().Cancelled();
    job_.reset();
    ShowState();
    // Success is tested first: a cancel that came too late to stop the job still counts as
    // finished.
    if (succeeded) {
      ShowSuccess(kind);
    } else if (cancelled) {
      controls_.SetStatus("Cancelled. Install again to continue where it stopped.");
    } else {
      ShowFailure(error);
    }
  }

  void ShowSuccess(JobKind kind) {
    switch (kind) {
      case JobKind::kInstall:
        controls_.SetStatus("Setup finished. Press Play.");
        return controls_.FocusPlay();
      case JobKind::kIphoneBuild:
        controls_.SetStatus(R"(iPhone build finished: install iphone\SARN.ipa with Sideloadly.)");
        return ShowInExplorer(window_, root_ / "iphone" / "SARN.ipa");
      case JobKind::kAndroidBuild:
        controls_.SetStatus(R"(Android build finished: copy android\sarn-android-pack.zip and )"
                            "your disc files to the phone.");
        return ShowInExplorer(window_, root_ / "android" / "sarn-android-pack.zip");
    }
  }

  void ShowFailure(const std::string& error) {
    controls_.SetStatus("Setup stopped.");
    controls_.AppendLogLine("error: " + error);
    ShowMessage(window_, error, kBoxTitle, MB_ICONERROR);
  }

  HWND window_;
  Path root_;
  SetupControls controls_;
  // Declared last and so destroyed first, which joins the thread while the other members still
  // exist.
  std::optional<JobThread> job_;
};

LRESULT CALLBACK SetupWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Null until RunSetupWindow() stores it, so messages sent during creation get the default
  // handling.
  auto* setup = reinterpret_cast<SetupWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (setup && setup->Handle(message, wparam, lparam)) return 0;
  return DefWindowProcW(window, message, wparam, lparam);
}

HWND CreateMainWindow(HINSTANCE instance) {
  // Registers the progress bar's class, which must exist before SetupControls creates one.
  const INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);

  WNDCLASSW window_class{};
  window_class.lpfnWndProc = SetupWndProc;
  window_class.hInstance = instance;
  window_class.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kIconResource));
  window_class.hCursor = LoadCursor(nullptr, IDC_ARROW);
  // A system colour used as a class brush is given as its index plus one.
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window_class.lpszClassName = kWindowClass;
  RegisterClassW(&window_class);

  RECT frame = {0, 0, SetupControls::kClientSize.cx, SetupControls::kClientSize.cy};
  // Grows the rectangle by the caption and borders, so that the client area keeps the size the
  // layout expects.
  AdjustWindowRect(&frame, kWindowStyle, FALSE);
  return CreateWindowExW(0, kWindowClass, L"Sarn recomp setup", kWindowStyle, CW_USEDEFAULT,
                         CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top, nullptr,
                         nullptr, instance, nullptr);
}

void PumpMessages(HWND window) {
  MSG message{};
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    // Handles Tab and the other dialog keys. A message it takes is already processed and must not
    // be dispatched again.
    if (IsDialogMessageW(window, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace

void RunSetupWindow(HINSTANCE instance, int show_command, const Path& root) {
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (HWND window = CreateMainWindow(instance)) {
    // The block ends the job and destroys this object before COM is closed below.
    SetupWindow setup(window, root);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&setup));
    ShowWindow(window, show_command);
    PumpMessages(window);
  }
  if (SUCCEEDED(com)) CoUninitialize();
}

}  // namespace loader
