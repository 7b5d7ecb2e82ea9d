/*
 * Writes each call as a line of the log, under one mutex that also guards the last percentage.
 */
#include "launcher/ui/file_ui.h"

#include <utility>

namespace loader {

void FileUi::Stage(const std::string& text) { Log("stage: " + text); }

void FileUi::Log(const std::string& text) {
  const std::lock_guard lock(mutex_);
  file_.WriteLine(text);
}

void FileUi::Progress(double fraction) {
  const auto percent = static_cast<int>(fraction * 100.0);
  const std::lock_guard lock(mutex_);
  // 0.421 and 0.428 both give 42, so the second writes nothing. The initial -1 lets 0% through.
  if (std::exchange(last_percent_, percent) == percent) return;
  file_.WriteLine("progress: " + std::to_string(percent) + "%");
}

bool FileUi::Ask(const std::string& question) {
  Log("question (answered no): " + question);
  return false;
}

}  // namespace loader
