#pragma once

#include <mutex>

#include "launcher/run/install_ui.h"
#include "launcher/run/text_file.h"

namespace loader {

// The front end without a user: appends everything to a log file, never cancels and always
// answers no. Any thread.
class FileUi final : public InstallUi {
 public:
  explicit FileUi(const std::filesystem::path& path) : file_(path) {}

  void Stage(const std::string& text) override;
  void Log(const std::string& text) override;
  void Progress(double fraction) override;
  bool Cancelled() override { return false; }
  bool Ask(const std::string& question) override;

 private:
  std::mutex mutex_;
  LogFile file_;
  int last_percent_ = -1;
};

}  // namespace loader
