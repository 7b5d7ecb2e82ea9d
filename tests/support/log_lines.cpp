#include "tests/support/log_lines.h"

#include <quor/logging.h>
#include <spdlog/sinks/base_sink.h>

#include <mutex>

namespace sarn::test {

class LogLines::Sink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  std::vector<std::string> Lines() {
    const std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  void sink_it_(const spdlog::details::log_msg& message) override {
    lines_.emplace_back(message.payload.begin(), message.payload.end());
  }
  void flush_() override {}

  std::vector<std::string> lines_;
};

LogLines::LogLines() : sink_(std::make_shared<Sink>()) { quor::AddSink(sink_); }

LogLines::~LogLines() { quor::RemoveSink(sink_); }

std::vector<std::string> LogLines::Containing(std::string_view text) const {
  std::vector<std::string> lines = sink_->Lines();
  std::erase_if(lines, [text](const std::string& line) { return line.find(text) == line.npos; });
  return lines;
}

}  // namespace sarn::test
