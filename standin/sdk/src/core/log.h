// The stand-ins' own log lines.
#pragma once

#include <fmt/core.h>

#include <string_view>

namespace quor::log {

void Info(std::string_view message);
void Warning(std::string_view message);
void Error(std::string_view message);

}  // namespace quor::log
