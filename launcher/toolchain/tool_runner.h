#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "launcher/system/machine.h"
#include "support/process.h"

namespace loader {

struct ToolCall {
  std::filesystem::path program;
  std::vector<std::string> arguments;
  std::filesystem::path working_folder;
  // Replaced by all that the tool prints. If it cannot be created, the tool still runs.
  std::filesystem::path log;
};

// A running outside tool, which does not outlive this object. Exit code 0 is its only success.
class Tool {
 public:
  explicit Tool(sarn::Process process) : process_(std::move(process)) {}
  Tool(const Tool&) = delete;
  Tool& operator=(const Tool&) = delete;
  // Waits for the tool to be gone, also after a cancel: one still running could write into the
  // files of the next attempt.
  ~Tool() { process_.Terminate(); }

  // The exit code, or nothing while the tool still runs.
  std::optional<int> WaitFor(std::chrono::milliseconds limit) { return process_.WaitFor(limit); }
  int Wait() { return process_.Wait(); }

 private:
  sarn::Process process_;
};

// Starts a tool without a window, below normal priority. Null when it could not be started; the
// log then says why. Any thread: a tool inherits its own log and nothing else. On Windows a tool,
// and all it starts, ends when the launcher ends, also when the launcher is killed.
std::unique_ptr<Tool> RunTool(const ToolCall& call);

// The last bytes of a log, made valid UTF-8; empty when there is no log.
std::string ReadLogTail(const std::filesystem::path& log, size_t max_bytes);

// What a message about a failed tool ends with: the last bytes of its log. A full disk leaves the
// log empty too, so then the disk that the tool writes `output_folder` on is named if it is
// (almost) full, and otherwise the empty log.
std::string ToolFailureDetails(const Machine& machine, const std::filesystem::path& log,
                               size_t max_bytes, const std::filesystem::path& output_folder);

// How many tools may run at once, from 1 to 32: one for each processor, and for each GiB of
// available memory beyond the first two.
int DefaultJobCount(const Machine& machine);
// The same, unless the environment variable SARN_JOBS asks for fewer.
int JobCount(const Machine& machine);

}  // namespace loader
