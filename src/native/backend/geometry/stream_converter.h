#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "base/worker.h"
#include "native/backend/geometry/vertex_convert.h"

namespace sarn::native {

// The arguments of one ConvertStream().
struct StreamJob {
  vertex_layout::StreamFormat format;
  GuestVertices source;
  uint8_t* target = nullptr;
};

// Converts a frame's vertices on worker threads while the render thread goes on recording.
// Push() and Drain() are for that one thread.
class StreamConverter {
 public:
  static constexpr int32_t kMaxWorkers = 6;

  explicit StreamConverter(int32_t workers);

  // The job's source and target must stay until Drain() has returned.
  void Push(const StreamJob& job);
  // Helps with the jobs that still wait, and returns when every job is finished.
  void Drain();

 private:
  void Work(const std::stop_token& stop);
  // Takes the next job and runs it with the lock released.
  void RunOne(std::unique_lock<std::mutex>& lock);

  std::mutex mutex_;
  std::condition_variable_any work_;
  std::condition_variable done_;
  std::vector<StreamJob> jobs_;
  size_t next_ = 0;
  size_t finished_ = 0;
  std::vector<Worker> workers_;
};

}  // namespace sarn::native
