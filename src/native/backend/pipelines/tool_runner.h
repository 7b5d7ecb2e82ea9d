#pragma once

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/defaults.h"

namespace sarn::native {

// Runs an outside tool (its path comes first) at low priority and discards its output. True when it
// exited with code 0. A tool that outlasts the limit is left running until the host ends; a stop
// request ends it, with all that it started.
bool RunTool(std::vector<std::string> arguments, std::stop_token stop,
             std::optional<std::chrono::milliseconds> limit = platform::kDefaults.tool_time_limit);

}  // namespace sarn::native
