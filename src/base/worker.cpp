/*
 * Starts named threads and gives their bodies a sleep that a stop request cuts short.
 */
#include "base/worker.h"

#include <condition_variable>
#include <mutex>

#include "platform/threads.h"

namespace sarn {

Worker::Worker(std::string name, Body body)
    : thread_([name = std::move(name), body = std::move(body)](std::stop_token stop) {
        platform::SetCurrentThreadName(name);
        body(std::move(stop));
      }) {}

bool SleepFor(const std::stop_token& stop, std::chrono::nanoseconds duration) {
  std::mutex mutex;
  std::unique_lock lock(mutex);
  // The predicate stays false, so a spurious wake-up does not end the wait; only the timeout or a
  // stop does.
  std::condition_variable_any().wait_for(lock, stop, duration, [] { return false; });
  return !stop.stop_requested();
}

}  // namespace sarn
