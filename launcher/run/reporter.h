#pragma once

#include <filesystem>
#include <string>

#include "launcher/run/install_ui.h"
#include "launcher/run/text_file.h"

namespace loader {

// How the steps of one run report: to the user, to the run's journal and into its one error text.
// The run's own thread only.
//
// A step returns true, or Fail(message), or a plain false when the user has cancelled, which the
// run passes through Abort().
class Reporter {
 public:
  // A journal that cannot be opened loses only its copy of the lines.
  Reporter(InstallUi& ui, const std::filesystem::path& journal, std::string& error);

  InstallUi& ui() const { return ui_; }
  // For the few messages that go to the user without a journal line.
  std::string& error() const { return error_; }

  void Log(const std::string& text);
  // Makes this the run's error and logs it. Returns false.
  bool Fail(const std::string& message);
  // Makes "Cancelled." the run's error if the user asked for that and there is none. Returns false.
  bool Abort();

 private:
  InstallUi& ui_;
  LogFile journal_;
  std::string& error_;
};

}  // namespace loader
