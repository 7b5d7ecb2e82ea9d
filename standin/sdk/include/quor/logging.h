// Logging by category, on spdlog loggers that the run time owns. Thread-safe, and usable during
// static initialisation and process exit.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace spdlog {
class logger;
namespace sinks {
class sink;
}
}  // namespace spdlog

namespace quor {

enum class LogCategoryId : uint16_t {};

// The same name always gives the same id.
LogCategoryId RegisterLogCategory(std::string_view name);
// Valid for the rest of the process. Null only for an id that was never handed out.
spdlog::logger* GetLoggerRaw(LogCategoryId category);

namespace log {
LogCategoryId core();

// The lines of the run time and its plug-ins, in the category core.
void Info(std::string_view message);
void Warning(std::string_view message);
void Error(std::string_view message);
}  // namespace log

// Category name to level name ("trace", "debug", "info", "warn", "error", "critical", "off").
using CategoryLevels = std::map<std::string, std::string>;

struct LogConfig {
  std::filesystem::path log_file;
  std::filesystem::path log_dir;  // Receives "quor.log" when log_file is empty.
  std::string level = "info";
  CategoryLevels category_levels;
  uint64_t max_file_bytes = 0;
  uint32_t max_files = 0;
};

// Lines go to standard error until a file is open; this applies the cvar log_level to them.
void InitLoggingEarly();
// The table [log.levels] of a TOML file; empty when there is none.
CategoryLevels ParseCategoryLevelsFromConfig(const std::filesystem::path& file);
// `log_file` is UTF-8 and may be null.
LogConfig BuildLogConfig(const char* log_file, std::string_view level, CategoryLevels levels);
// Sets the levels and opens the rotating file. A file that cannot be opened is only logged.
void InitLogging(const LogConfig& config);
// Makes later changes of the cvar log_level take effect.
void RegisterLogLevelCallback();

// An added sink receives the lines of every category.
void AddSink(std::shared_ptr<spdlog::sinks::sink> sink);
void RemoveSink(const std::shared_ptr<spdlog::sinks::sink>& sink);
void FlushLogging();

}  // namespace quor
