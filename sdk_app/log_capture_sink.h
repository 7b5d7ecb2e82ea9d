#pragma once

#include <quor/ui/dialogs.h>
#include <spdlog/sinks/base_sink.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

namespace quor {

// Keeps the latest log lines for the console. Any thread may write and read; a reader never waits
// for a line to be formatted.
class LogCaptureSink final : public spdlog::sinks::base_sink<std::mutex>, public ui::LogHistory {
 public:
  static constexpr size_t kCapacity = 2048;

  std::vector<Entry> Entries() const override;
  // Lines captured since creation.
  uint64_t total() const;

 private:
  void sink_it_(const spdlog::details::log_msg& message) override;
  void flush_() override {}

  mutable std::mutex ring_mutex_;
  std::array<Entry, kCapacity> ring_;
  uint64_t total_ = 0;
};

}  // namespace quor
