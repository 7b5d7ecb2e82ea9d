/*
 * Formats each message under the base sink's mutex, then takes a separate ring mutex only to store
 * it, overwriting the oldest line once the ring is full.
 */
#include "sdk_app/log_capture_sink.h"

#include <algorithm>

namespace quor {

std::vector<LogCaptureSink::Entry> LogCaptureSink::Entries() const {
  const std::lock_guard lock(ring_mutex_);
  std::vector<Entry> entries;
  // After 5000 lines this runs from 2952 to 4999, oldest first, starting in slot 904.
  for (uint64_t i = total_ - std::min<uint64_t>(total_, kCapacity); i < total_; ++i) {
    entries.push_back(ring_[i % kCapacity]);
  }
  return entries;
}

uint64_t LogCaptureSink::total() const {
  const std::lock_guard lock(ring_mutex_);
  return total_;
}

void LogCaptureSink::sink_it_(const spdlog::details::log_msg& message) {
  spdlog::memory_buf_t text;
  formatter_->format(message, text);
  Entry entry{static_cast<uint32_t>(message.level),
              {message.logger_name.data(), message.logger_name.size()},
              {text.data(), text.size()}};
  // For a line of nothing but breaks, npos + 1 wraps to 0 and all is erased.
  entry.line.erase(entry.line.find_last_not_of("\r\n") + 1);

  const std::lock_guard lock(ring_mutex_);
  ring_[total_++ % kCapacity] = std::move(entry);
}

}  // namespace quor
