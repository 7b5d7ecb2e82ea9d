/*
 * Queues jobs under a mutex and runs them one at a time on the worker's thread. Push hands back
 * the job's place in the sequence, and Run counts jobs as they finish. Waiting for a ticket is
 * therefore a comparison of two counters.
 */
#include "native/renderer/submitter.h"

#include <utility>

#include "platform/threads.h"

namespace sarn::native {

Submitter::Submitter(Clock& clock)
    : clock_(clock), worker_("sarn submit", [this](std::stop_token stop) { Run(stop); }) {}

Submitter::Ticket Submitter::Push(std::function<void()> job) {
  const std::lock_guard lock(mutex_);
  jobs_.push_back(std::move(job));
  job_ready_.notify_one();
  return ++pushed_;
}

void Submitter::WaitFor(Ticket ticket) {
  std::unique_lock lock(mutex_);
  job_done_.wait(lock, [&] { return finished_ >= ticket; });
}

void Submitter::Drain() {
  std::unique_lock lock(mutex_);
  job_done_.wait(lock, [&] { return finished_ == pushed_; });
}

double Submitter::TakeBusyMs() {
  const std::lock_guard lock(mutex_);
  return std::exchange(busy_ms_, 0);
}

void Submitter::Run(std::stop_token stop) {
  platform::PinToUpperProcessors();
  std::unique_lock lock(mutex_);
  // With a stop requested, the wait returns whether the queue holds jobs, so the second test is
  // what drops those still queued.
  while (job_ready_.wait(lock, stop, [&] { return !jobs_.empty(); }) && !stop.stop_requested()) {
    const std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    // Unlocked while the job runs, so that Push need not wait for it.
    lock.unlock();
    const Clock::TimePoint start = clock_.Now();
    job();
    const double took_ms = Milliseconds(clock_.Now() - start);
    lock.lock();
    busy_ms_ += took_ms;
    ++finished_;
    job_done_.notify_all();
  }
}

}  // namespace sarn::native
