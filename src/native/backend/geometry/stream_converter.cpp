/*
 * Runs queued vertex conversions on worker threads under one mutex, where next_ counts the jobs
 * taken and finished_ those completed, so finished_ <= next_ <= jobs_.size().
 */
#include "native/backend/geometry/stream_converter.h"

#include <algorithm>

#include "platform/threads.h"

namespace sarn::native {

StreamConverter::StreamConverter(int32_t workers) {
  for (int32_t i = 0; i < std::min(workers, kMaxWorkers); ++i) {
    workers_.emplace_back("Native convert", [this](std::stop_token stop) { Work(stop); });
  }
}

void StreamConverter::Push(const StreamJob& job) {
  {
    const std::lock_guard lock(mutex_);
    jobs_.push_back(job);
  }
  work_.notify_one();
}

void StreamConverter::Drain() {
  std::unique_lock lock(mutex_);
  while (next_ < jobs_.size()) RunOne(lock);
  // Every job is taken by now, but workers may still be converting; clearing earlier would reset
  // the counters under them.
  done_.wait(lock, [this] { return finished_ == jobs_.size(); });
  jobs_.clear();
  next_ = 0;
  finished_ = 0;
}

void StreamConverter::Work(const std::stop_token& stop) {
  platform::PinToLowerProcessors();
  std::unique_lock lock(mutex_);
  while (work_.wait(lock, stop, [this] { return next_ < jobs_.size(); })) RunOne(lock);
}

void StreamConverter::RunOne(std::unique_lock<std::mutex>& lock) {
  // Copied, because a Push() during the unlocked conversion can reallocate jobs_.
  const StreamJob job = jobs_[next_++];
  lock.unlock();
  ConvertStream(job.format, job.source, job.target);
  lock.lock();
  if (++finished_ == jobs_.size()) done_.notify_all();
}

}  // namespace sarn::native
