// Log lines with "{}" formatting and their source location, on the run time's loggers:
//
//   SARN_LOG_INFO("[native] {} shaders loaded", count);
//
// Any thread may log. A line below the logger's level is not formatted.
#pragma once

#include <fmt/core.h>
#include <quor/logging.h>

namespace sarn {

enum class LogLevel { kTrace, kDebug, kInfo, kWarn, kError, kCritical };

struct LogSite {
  const char* file;
  int line;
  const char* function;
};

void WriteLogLine(quor::LogCategoryId category, LogLevel level, const LogSite& site,
                  fmt::string_view format, fmt::format_args arguments);

template <typename... Arguments>
void Log(quor::LogCategoryId category, LogLevel level, const LogSite& site,
         fmt::format_string<Arguments...> format, Arguments&&... arguments) {
  WriteLogLine(category, level, site, format, fmt::make_format_args(arguments...));
}

}  // namespace sarn

#define SARN_LOG_TO(category, level, ...) \
  ::sarn::Log(category, ::sarn::LogLevel::level, {__FILE_NAME__, __LINE__, __func__}, __VA_ARGS__)

#define SARN_LOG_TRACE(...) SARN_LOG_TO(::quor::log::core(), kTrace, __VA_ARGS__)
#define SARN_LOG_DEBUG(...) SARN_LOG_TO(::quor::log::core(), kDebug, __VA_ARGS__)
#define SARN_LOG_INFO(...) SARN_LOG_TO(::quor::log::core(), kInfo, __VA_ARGS__)
#define SARN_LOG_WARN(...) SARN_LOG_TO(::quor::log::core(), kWarn, __VA_ARGS__)
#define SARN_LOG_ERROR(...) SARN_LOG_TO(::quor::log::core(), kError, __VA_ARGS__)
#define SARN_LOG_CRITICAL(...) SARN_LOG_TO(::quor::log::core(), kCritical, __VA_ARGS__)
