/*
 * Tasks wait in a queue under one mutex, and each thread takes the oldest and runs it until its
 * stop token is raised.
 */
#include "native/backend/pipelines/work_queue.h"

#include <utility>

namespace sarn::native {

WorkQueue::WorkQueue(std::string name, unsigned thread_count)
    : name_(std::move(name)), thread_count_(thread_count) {}

void WorkQueue::Push(Task task) {
  const std::lock_guard lock(mutex_);
  if (stopped_) return;
  while (threads_.size() < thread_count_) {
    threads_.emplace_back(name_, [this](std::stop_token stop) { Run(stop); });
  }
  tasks_.push_back(std::move(task));
  wake_.notify_one();
}

size_t WorkQueue::Waiting() const {
  const std::lock_guard lock(mutex_);
  return tasks_.size();
}

void WorkQueue::Stop() {
  std::vector<Worker> threads;
  {
    const std::lock_guard lock(mutex_);
    stopped_ = true;
    tasks_.clear();
    threads.swap(threads_);
  }
  // All threads are asked to stop before any is joined, and outside the lock, which they need to
  // leave Run.
  for (Worker& thread : threads) thread.RequestStop();
}

void WorkQueue::Run(std::stop_token stop) {
  while (true) {
    std::unique_lock lock(mutex_);
    if (!wake_.wait(lock, stop, [this] { return !tasks_.empty(); })) return;
    const Task task = std::move(tasks_.front());
    tasks_.pop_front();
    // Released before the task runs, so that tasks run side by side and may push others.
    lock.unlock();
    task(stop);
  }
}

}  // namespace sarn::native
