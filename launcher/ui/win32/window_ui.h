#pragma once

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "launcher/run/install_ui.h"

namespace loader {

// What a job posts to the window. A text is a heap copy, to be taken with TakePostedText.
enum JobMessage : UINT {
  kLogMessage = WM_APP + 1,       // lParam: the line.
  kStageMessage = WM_APP + 2,     // lParam: the text.
  kProgressMessage = WM_APP + 3,  // wParam: 0 to kProgressSteps.
  kJobEndedMessage = WM_APP + 4,  // wParam: whether it succeeded; lParam: the error.
  kQuestionMessage = WM_APP + 5,  // lParam: the question. The job waits for WindowUi::Answer.
};

inline constexpr int kProgressSteps = 1000;

std::string TakePostedText(LPARAM lparam);

// The front end of one job that runs beside the setup window. The job's thread never touches the
// window: it only posts to it.
class WindowUi final : public InstallUi {
 public:
  explicit WindowUi(HWND window) : window_(window) {}

  // For the job's thread.
  void Stage(const std::string& text) override;
  void Log(const std::string& text) override;
  void Progress(double fraction) override;
  bool Cancelled() override { return cancelled_; }
  bool Ask(const std::string& question) override;
  void ReportEnd(bool succeeded, const std::string& error);

  // For the window's thread.
  void Cancel() { cancelled_ = true; }
  void Answer(bool yes);
  // Cancels, and answers no to the pending question and to every later one.
  void Abandon();

 private:
  bool PostText(JobMessage message, const std::string& text, WPARAM wparam = 0);

  HWND window_;
  int last_permille_ = -1;
  std::atomic<bool> cancelled_ = false;

  std::mutex mutex_;
  std::condition_variable answered_;
  std::optional<bool> answer_;
  bool abandoned_ = false;
};

}  // namespace loader
