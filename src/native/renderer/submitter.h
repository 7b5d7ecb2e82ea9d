#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

#include "base/clock.h"
#include "base/worker.h"

namespace sarn::native {

// Runs the render thread's submissions and presents, in order, on a thread of its own, so that a
// driver that blocks in them does not hold up recording. Its destruction drops jobs not yet begun.
class Submitter {
 public:
  // Numbers a job. 0 names none.
  using Ticket = uint64_t;

  explicit Submitter(Clock& clock);

  Ticket Push(std::function<void()> job);
  // Returns once that job, and so every earlier one, has finished.
  void WaitFor(Ticket ticket);
  void Drain();
  // The time spent in jobs since the last call.
  double TakeBusyMs();

 private:
  void Run(std::stop_token stop);

  Clock& clock_;
  std::mutex mutex_;
  std::condition_variable_any job_ready_;
  std::condition_variable job_done_;
  std::deque<std::function<void()>> jobs_;
  Ticket pushed_ = 0;
  Ticket finished_ = 0;
  double busy_ms_ = 0;
  Worker worker_;
};

}  // namespace sarn::native
