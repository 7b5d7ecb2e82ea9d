/*
 * Sends each logged line to the user and the journal. Fail overwrites the run's error, while Abort
 * keeps one that is already there.
 */
#include "launcher/run/reporter.h"

namespace loader {

Reporter::Reporter(InstallUi& ui, const std::filesystem::path& journal, std::string& error)
    : ui_(ui), journal_(journal), error_(error) {}

void Reporter::Log(const std::string& text) {
  ui_.Log(text);
  journal_.WriteLine(text);
}

bool Reporter::Fail(const std::string& message) {
  error_ = message;
  Log("error: " + message);
  return false;
}

bool Reporter::Abort() {
  if (ui_.Cancelled() && error_.empty()) error_ = "Cancelled.";
  return false;
}

}  // namespace loader
