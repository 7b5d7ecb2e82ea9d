#pragma once

#include <chrono>
#include <functional>
#include <stop_token>
#include <string>
#include <thread>

namespace sarn {

// A named thread that is asked to stop, and joined, when its owner goes. Declare it as the owner's
// last member, so that it ends before what it uses. The body waits with SleepFor or with
// std::condition_variable_any's wait(lock, stop, predicate); a stop request wakes both.
class Worker {
 public:
  using Body = std::function<void(std::stop_token)>;

  Worker() = default;
  Worker(std::string name, Body body);

  // True from construction with a body until Stop().
  bool Running() const { return thread_.joinable(); }

  // Lets several workers wind down at once, before each is joined.
  void RequestStop() { thread_.request_stop(); }
  // Requests the stop and joins. Does nothing the second time. Not from the worker itself.
  void Stop() { thread_ = {}; }

 private:
  std::jthread thread_;
};

// False when a stop was requested before the time was up.
bool SleepFor(const std::stop_token& stop, std::chrono::nanoseconds duration);

}  // namespace sarn
