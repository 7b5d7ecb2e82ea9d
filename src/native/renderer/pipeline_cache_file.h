#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "base/clock.h"
#include "base/worker.h"

namespace sarn::native {

// Keeps the driver's pipeline cache between runs. It is saved while the game runs, since the
// process may end at any moment. Render thread only.
class PipelineCacheFile {
 public:
  using Fetch = std::function<std::vector<uint8_t>()>;

  // Far above what a driver keeps for this game: a larger file is damage, and is not read.
  static constexpr uint64_t kMaxFileBytes = uint64_t{512} << 20;

  static std::filesystem::path Path();
  // Empty when there is no readable file; one that is not regular or over kMaxFileBytes is passed
  // over with a warning.
  static std::vector<uint8_t> Load();

  // `fetch` gives the cache's present bytes.
  PipelineCacheFile(Fetch fetch, Clock& clock) : fetch_(std::move(fetch)), clock_(clock) {}

  // Once a frame. Saves in the background, if there is something new and the last save is old.
  void MaybeSave(uint32_t new_pipelines);

 private:
  void Write(const std::vector<uint8_t>& bytes, double fetch_ms);

  Fetch fetch_;
  Clock& clock_;
  bool has_news_ = false;
  std::optional<Clock::TimePoint> last_save_;
  std::atomic<bool> writing_ = false;
  Worker writer_;
};

}  // namespace sarn::native
