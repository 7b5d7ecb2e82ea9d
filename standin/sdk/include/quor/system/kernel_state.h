// The emulated kernel: guest threads, events and the title's life. Thread-safe.
#pragma once

#include <quor/memory.h>
#include <quor/status.h>
#include <quor/system/achievements.h>

#include <cstdint>
#include <memory>

namespace quor {
class Runtime;

namespace system {

template <typename T>
using object_ref = std::shared_ptr<T>;

class Scheduler;

// A guest thread: a host thread with a guest stack and a register context of its own.
class XThread {
 public:
  virtual ~XThread() = default;

  // Starts the thread. `suspend_count`, when given, receives the count before the call.
  virtual Status Resume(uint32_t* suspend_count = nullptr) = 0;
  // Returns when the thread has ended.
  virtual void Wait() = 0;
};

class KernelState {
 public:
  explicit KernelState(Runtime& runtime);
  // Terminates the title and waits for its threads.
  ~KernelState();

  Runtime& runtime() const { return runtime_; }
  memory::Memory* memory() const { return memory_; }
  AchievementManager& achievements() { return achievements_; }
  Scheduler& scheduler() { return *scheduler_; }

  // 0 until an image is loaded.
  uint32_t title_id() const { return title_id_; }
  void set_title_id(uint32_t id) { title_id_ = id; }

  // Asks every guest thread to end, without waiting for it.
  void TerminateTitle();

 private:
  Runtime& runtime_;
  memory::Memory* memory_;
  uint32_t title_id_ = 0;
  AchievementManager achievements_;
  std::unique_ptr<Scheduler> scheduler_;
};

// Of the run time that is set up; null when there is none.
KernelState* kernel_state();

}  // namespace system
}  // namespace quor
