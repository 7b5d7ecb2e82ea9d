#pragma once

#include <quor/ppc/guest_abi.h>
#include <quor/system/kernel_state.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quor::system {

// Guest threads and what they wait for. Thread-safe.
class Scheduler {
 public:
  struct Thread {
    uint32_t handle = 0;
    object_ref<XThread> object;  // Null when there is no room for a stack.
  };
  using Timeout = std::optional<std::chrono::microseconds>;

  explicit Scheduler(memory::Memory& memory) : memory_(memory) {}
  ~Scheduler() { TerminateAndJoin(); }

  // Not yet resumed. The first thread is the main thread, whose end terminates the title.
  Thread NewThread(PPCFunc* function, uint32_t argument);
  uint32_t NewEvent(bool manual_reset, bool set);
  void Signal(uint32_t handle, bool set);
  void Close(uint32_t handle);

  guest::WaitResult Wait(uint32_t handle, Timeout timeout);
  guest::WaitResult Sleep(std::chrono::microseconds duration);

  void Terminate();
  void TerminateAndJoin();
  bool terminating();

 private:
  class GuestThread;
  struct Waitable {
    bool manual_reset = true;
    bool set = false;
  };

  uint32_t AddHandle(std::shared_ptr<Waitable> object);
  guest::WaitResult WaitFor(Waitable& object, Timeout timeout);

  memory::Memory& memory_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<uint32_t, std::shared_ptr<Waitable>> handles_;
  std::vector<std::thread> threads_;
  uint32_t last_handle_ = 0xF8000000;
  uint32_t threads_created_ = 0;
  bool terminating_ = false;
};

}  // namespace quor::system
