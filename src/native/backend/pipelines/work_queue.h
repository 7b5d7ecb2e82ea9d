#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "base/worker.h"

namespace sarn::native {

// Runs tasks, oldest first, on threads that start with the first task. Any thread may call it.
class WorkQueue {
 public:
  // The token is raised by Stop(), for tasks that could take long.
  using Task = std::function<void(std::stop_token)>;

  WorkQueue(std::string name, unsigned thread_count);
  ~WorkQueue() { Stop(); }

  void Push(Task task);
  // Tasks that no thread has begun.
  size_t Waiting() const;
  // Joins the threads. Waiting tasks and those pushed later are dropped.
  void Stop();

 private:
  void Run(std::stop_token stop);

  const std::string name_;
  const unsigned thread_count_;
  mutable std::mutex mutex_;
  std::condition_variable_any wake_;
  std::deque<Task> tasks_;
  bool stopped_ = false;
  std::vector<Worker> threads_;
};

}  // namespace sarn::native
