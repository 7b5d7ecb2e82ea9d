/*
 * Carries a job's reports to the window's thread and the user's answers back. A text travels as a
 * heap string that belongs to the receiver once posted. Ask() sleeps until Answer() or Abandon()
 * changes the state under the mutex.
 */
#include "launcher/ui/win32/window_ui.h"

#include <memory>
#include <utility>

namespace loader {

std::string TakePostedText(LPARAM lparam) {
  const std::unique_ptr<std::string> text(reinterpret_cast<std::string*>(lparam));
  return std::move(*text);
}

void WindowUi::Stage(const std::string& text) { PostText(kStageMessage, text); }

void WindowUi::Log(const std::string& text) { PostText(kLogMessage, text); }

void WindowUi::Progress(double fraction) {
  const auto permille = static_cast<int>(fraction * kProgressSteps);
  // Fractions 0.2504 and 0.2509 both give 250, so the second posts nothing.
  if (std::exchange(last_permille_, permille) == permille) return;
  PostMessageW(window_, kProgressMessage, permille, 0);
}

bool WindowUi::Ask(const std::string& question) {
  if (!PostText(kQuestionMessage, question)) return false;
  std::unique_lock lock(mutex_);
  answered_.wait(lock, [&] { return answer_ || abandoned_; });
  // Empties the answer, or the next question would take it as its own.
  return std::exchange(answer_, std::nullopt).value_or(false);
}

void WindowUi::ReportEnd(bool succeeded, const std::string& error) {
  PostText(kJobEndedMessage, error, succeeded);
}

void WindowUi::Answer(bool yes) {
  const std::lock_guard lock(mutex_);
  answer_ = yes;
  answered_.notify_one();
}

void WindowUi::Abandon() {
  Cancel();
  const std::lock_guard lock(mutex_);
  abandoned_ = true;
  answered_.notify_one();
}

bool WindowUi::PostText(JobMessage message, const std::string& text, WPARAM wparam) {
  auto copy = std::make_unique<std::string>(text);
  if (!PostMessageW(window_, message, wparam, reinterpret_cast<LPARAM>(copy.get()))) return false;
  // Given up only after a successful post; otherwise the pointer frees the copy.
  std::ignore = copy.release();
  return true;
}

}  // namespace loader
