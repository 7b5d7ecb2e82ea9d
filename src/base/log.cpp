/*
 * Passes a type-erased format call to the category's spdlog logger, checking the level before
 * building the text.
 */
#include "base/log.h"

#include <spdlog/logger.h>

namespace sarn {

// WriteLogLine casts LogLevel straight to spdlog's enum, so both must number their levels alike.
static_assert(static_cast<int>(LogLevel::kTrace) == spdlog::level::trace &&
              static_cast<int>(LogLevel::kCritical) == spdlog::level::critical);

void WriteLogLine(quor::LogCategoryId category, LogLevel level, const LogSite& site,
                  fmt::string_view format, fmt::format_args arguments) {
  spdlog::logger* logger = quor::GetLoggerRaw(category);
  const auto severity = static_cast<spdlog::level::level_enum>(level);
  if (!logger || !logger->should_log(severity)) return;
  const std::string line = fmt::vformat(format, arguments);
  // The line goes in as finished text, so braces in it are not taken for placeholders.
  logger->log({site.file, site.line, site.function}, severity, spdlog::string_view_t(line));
}

}  // namespace sarn
