/*
 * Gives each log category a spdlog logger and feeds them all into one distributing sink. Behind
 * that sink sit the current output, which is standard error or a rotating file, and whatever
 * AddSink attached. Loggers owns the loggers, their levels and the output under one mutex, and the
 * free functions are thin entries to it. InitLoggingEarly sets just the level from the cvar;
 * InitLogging later sets levels per category and picks the output.
 */
#include <quor/cvar.h>
#include <quor/logging.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <vector>

#include "standin/sdk/src/core/config_file.h"
#include "standin/sdk/src/core/log.h"
#include "support/text.h"

namespace quor {
namespace {

namespace fs = std::filesystem;

// spdlog's own rotating sink takes a narrow file name, which on Windows cannot name every folder.
class RotatingFileSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  RotatingFileSink(fs::path path, uint64_t max_bytes, uint32_t max_files)
      : path_(std::move(path)), max_bytes_(max_bytes), max_files_(max_files) {
    std::error_code error;
    fs::create_directories(path_.parent_path(), error);
    // The file is opened for appending, so what it already holds counts towards the limit. A file
    // that does not exist yet sets `error` and counts as 0.
    const uint64_t size = fs::file_size(path_, error);
    bytes_ = error ? 0 : size;
    file_.open(path_, std::ios::binary | std::ios::app);
  }

  bool is_open() const { return file_.is_open(); }

 private:
  // base_sink calls this and flush_ with its mutex held, which is what guards file_ and bytes_.
  void sink_it_(const spdlog::details::log_msg& message) override {
    spdlog::memory_buf_t line;
    formatter_->format(message, line);
    // Rotates before the line that would cross the limit. A limit of 0 means no rotation, and an
    // empty file is not rotated, so a line longer than the limit still gets written.
    if (max_bytes_ != 0 && bytes_ != 0 && bytes_ + line.size() > max_bytes_) Rotate();
    file_.write(line.data(), static_cast<std::streamsize>(line.size()));
    bytes_ += line.size();
  }

  void flush_() override { file_.flush(); }

  // "quor.log" becomes "quor.1.log", which becomes "quor.2.log".
  fs::path Generation(uint32_t age) const {
    if (age == 0) return path_;
    return fs::path(path_).replace_extension(fs::path(std::to_string(age)) += path_.extension());
  }

  // Goes from the oldest to the youngest, so that no rename lands on a file still to be moved.
  // With 3 files, quor.3.log is deleted, then 2 becomes 3, 1 becomes 2 and quor.log becomes 1.
  // With 0 files the live file itself is deleted. The file is closed first because Windows does
  // not rename one that is open like this.
  void Rotate() {
    file_.close();
    std::error_code ignored;
    fs::remove(Generation(max_files_), ignored);
    for (uint32_t age = max_files_; age > 0; --age) {
      fs::rename(Generation(age - 1), Generation(age), ignored);
    }
    file_.open(path_, std::ios::binary | std::ios::trunc);
    bytes_ = 0;
  }

  fs::path path_;
  uint64_t max_bytes_;
  uint32_t max_files_;
  uint64_t bytes_ = 0;
  std::ofstream file_;
};

// spdlog reads an unknown name as off, which would silence the log over a typing error; such names
// become info.
spdlog::level::level_enum ParseLevel(const std::string& name) {
  const spdlog::level::level_enum level = spdlog::level::from_str(name);
  return level == spdlog::level::off && name != "off" ? spdlog::level::info : level;
}

class Loggers {
 public:
  // Never destroyed: threads and static destructors log until the process is gone.
  static Loggers& Get() {
    static Loggers* const instance = new Loggers;
    return *instance;
  }

  // The id is the index in loggers_, which only grows, so ids stay valid. Registering a name again
  // returns its first id.
  LogCategoryId Register(std::string_view name) {
    const std::lock_guard lock(mutex_);
    const size_t index = static_cast<size_t>(
        std::ranges::find(loggers_, name, &spdlog::logger::name) - loggers_.begin());
    if (index == loggers_.size()) {
      loggers_.push_back(std::make_unique<spdlog::logger>(std::string(name), sinks_));
      ApplyLevel(*loggers_.back());
    }
    return static_cast<LogCategoryId>(index);
  }

  // The pointer outlives the lock, since loggers are held by unique_ptr and never removed. An
  // unknown id gives null.
  spdlog::logger* Find(LogCategoryId category) {
    const std::lock_guard lock(mutex_);
    const size_t index = static_cast<size_t>(category);
    return index < loggers_.size() ? loggers_[index].get() : nullptr;
  }

  // Without `category_levels` the earlier overrides stay, so a change of the log_level cvar leaves
  // categories with a level of their own alone.
  void SetLevels(const std::string& level, const CategoryLevels* category_levels = nullptr) {
    const std::lock_guard lock(mutex_);
    level_ = level;
    if (category_levels) category_levels_ = *category_levels;
    for (const auto& logger : loggers_) ApplyLevel(*logger);
  }

  // Null stands for standard error.
  void SetOutput(spdlog::sink_ptr sink) {
    if (!sink) sink = std::make_shared<spdlog::sinks::stderr_sink_st>();
    const std::lock_guard lock(mutex_);
    // Added before the old output is removed, so that no line falls between the two.
    sinks_->add_sink(sink);
    sinks_->remove_sink(std::exchange(output_, sink));
  }

  spdlog::sinks::dist_sink_mt& sinks() { return *sinks_; }

 private:
  Loggers() { SetOutput(nullptr); }

  // Needs mutex_ held, as Register and SetLevels do.
  void ApplyLevel(spdlog::logger& logger) {
    const auto own = category_levels_.find(logger.name());
    logger.set_level(ParseLevel(own == category_levels_.end() ? level_ : own->second));
  }

  const std::shared_ptr<spdlog::sinks::dist_sink_mt> sinks_ =
      std::make_shared<spdlog::sinks::dist_sink_mt>();
  std::mutex mutex_;
  std::vector<std::unique_ptr<spdlog::logger>> loggers_;
  spdlog::sink_ptr output_;
  std::string level_ = "info";
  CategoryLevels category_levels_;
};

}  // namespace

LogCategoryId RegisterLogCategory(std::string_view name) { return Loggers::Get().Register(name); }

spdlog::logger* GetLoggerRaw(LogCategoryId category) { return Loggers::Get().Find(category); }

LogCategoryId log::core() {
  static const LogCategoryId category = RegisterLogCategory("core");
  return category;
}

void log::Info(std::string_view message) {
  GetLoggerRaw(core())->log(spdlog::level::info, message);
}

void log::Warning(std::string_view message) {
  GetLoggerRaw(core())->log(spdlog::level::warn, message);
}

void log::Error(std::string_view message) {
  GetLoggerRaw(core())->log(spdlog::level::err, message);
}

void InitLoggingEarly() { Loggers::Get().SetLevels(cvar::GetFlagByName("log_level")); }

CategoryLevels ParseCategoryLevelsFromConfig(const fs::path& file) {
  return ReadConfigFile(file).log_levels;
}

LogConfig BuildLogConfig(const char* log_file, std::string_view level, CategoryLevels levels) {
  LogConfig config;
  if (log_file) config.log_file = sarn::PathFromUtf8(log_file);
  config.level = level;
  config.category_levels = std::move(levels);
  // Megabytes to bytes: 5 becomes 5242880. The cvar must be registered by now, for stoull throws
  // on the empty text of an unknown one.
  config.max_file_bytes = std::stoull(cvar::GetFlagByName("log_max_file_size_mb")) << 20;
  config.max_files = static_cast<uint32_t>(std::stoul(cvar::GetFlagByName("log_max_files")));
  return config;
}

void InitLogging(const LogConfig& config) {
  Loggers::Get().SetLevels(config.level, &config.category_levels);
  // Standard error comes first, so the warning below has somewhere to go when the file does not
  // open.
  Loggers::Get().SetOutput(nullptr);
  if (config.log_file.empty() && config.log_dir.empty()) return;
  const fs::path path = config.log_file.empty() ? config.log_dir / "quor.log" : config.log_file;
  const auto sink =
      std::make_shared<RotatingFileSink>(path, config.max_file_bytes, config.max_files);
  if (sink->is_open()) {
    Loggers::Get().SetOutput(sink);
  } else {
    log::Warning("Cannot open the log file " + sarn::PathToUtf8(path));
  }
}

void RegisterLogLevelCallback() {
  cvar::RegisterChangeCallback("log_level", [](std::string_view, std::string_view level) {
    Loggers::Get().SetLevels(std::string(level));
  });
}

void AddSink(std::shared_ptr<spdlog::sinks::sink> sink) {
  Loggers::Get().sinks().add_sink(std::move(sink));
}

void RemoveSink(const std::shared_ptr<spdlog::sinks::sink>& sink) {
  Loggers::Get().sinks().remove_sink(sink);
}

void FlushLogging() { Loggers::Get().sinks().flush(); }

}  // namespace quor
