/*
 * Starts the tool and waits for it in steps of 20 ms, so that between steps a stop request or the
 * time limit can end the wait.
 */
#include "native/backend/pipelines/tool_runner.h"

#include "support/process.h"

namespace sarn::native {

bool RunTool(std::vector<std::string> arguments, std::stop_token stop,
             std::optional<std::chrono::milliseconds> limit) {
  constexpr std::chrono::milliseconds kStopPoll(20);
  std::optional<Process> tool = Process::Start({.arguments = std::move(arguments),
                                                .log_file = platform::kDefaults.tool_output,
                                                .ends_with_caller = true});
  if (!tool) return false;
  const auto start = std::chrono::steady_clock::now();
  while (!stop.stop_requested()) {
    // Asked before the limit is tested, so a tool that exits during the last step still gives its
    // own result.
    if (const std::optional<int> exit_code = tool->WaitFor(kStopPoll)) return *exit_code == 0;
    if (limit && std::chrono::steady_clock::now() - start >= *limit) return false;
  }
  tool->Terminate();
  return false;
}

}  // namespace sarn::native
