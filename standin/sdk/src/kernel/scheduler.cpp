/*
 * Runs each guest thread on a host thread of its own and lets callers wait on handles. The shared
 * state sits behind one mutex and one condition variable: a signal, a thread's end and termination
 * change a flag under the mutex and wake all waiters, which then check their own conditions again.
 * A thread starts out suspended, gets its host thread at the first Resume and counts as signalled
 * once its function returns. Termination does not stop running guest code; it only makes WaitFor
 * return, so joining still depends on the guest functions coming to an end.
 */
#include "standin/sdk/src/kernel/scheduler.h"

#include <utility>

#include "standin/sdk/src/os/os.h"

namespace quor::system {

// Being a Waitable, a thread sits in the handle table like an event. The default manual_reset of
// true means that a successful wait does not clear its end, so later waits succeed too.
class Scheduler::GuestThread final : public XThread,
                                     public Waitable,
                                     public std::enable_shared_from_this<GuestThread> {
 public:
  GuestThread(Scheduler& scheduler, uint32_t number, PPCFunc* function, uint32_t argument,
              uint32_t stack)
      : scheduler_(scheduler), number_(number), function_(function), stack_(stack) {
    // Functions read their stack arguments above r1.
    constexpr uint32_t kCallerFrameBytes = 0x200;
    // With a stack at 0x1000 and a size of 0x10000, r1 would start at 0x10E00, 0x200 bytes below
    // the end.
    context_.r1.u64 = stack + guest::kStackSize - kCallerFrameBytes;
    context_.r3.u64 = argument;
  }

  Status Resume(uint32_t* suspend_count) override {
    const std::lock_guard lock(scheduler_.mutex_);
    // Gives the count from before the call: 1 at the first Resume, 0 afterwards.
    if (suspend_count) *suspend_count = started_ ? 0 : 1;
    if (!std::exchange(started_, true)) {
      // The captured pointer keeps this object alive while the host thread runs, even after Close
      // has dropped its handle.
      scheduler_.threads_.emplace_back([self = shared_from_this()] { self->Run(); });
    }
    return kStatusSuccess;
  }

  void Wait() override {
    std::unique_lock lock(scheduler_.mutex_);
    // Termination alone does not end this wait, unlike those in WaitFor.
    scheduler_.changed_.wait(lock, [this] { return set; });
  }

 private:
  void Run() {
    const bool is_main = number_ == 0;
    os::SetCurrentThreadName(is_main ? "Main XThread" : "XThread " + std::to_string(number_));
    // mutex_ is not held here, since guest code may itself come back to wait or signal.
    function_(context_, scheduler_.memory_.virtual_membase());
    // Freed before `set` changes, so whoever sees the thread end finds its stack already returned.
    scheduler_.memory_.Free(stack_);
    const std::lock_guard lock(scheduler_.mutex_);
    set = true;
    // Or-ing keeps an earlier termination in place when a thread other than number 0 ends.
    scheduler_.terminating_ |= is_main;
    scheduler_.changed_.notify_all();
  }

  Scheduler& scheduler_;
  uint32_t number_;
  PPCFunc* function_;
  uint32_t stack_;
  bool started_ = false;
  PPCContext context_{};
};

Scheduler::Thread Scheduler::NewThread(PPCFunc* function, uint32_t argument) {
  const uint32_t stack = memory_.AllocateVirtual(guest::kStackSize);
  // A failed allocation uses up no number, so the next thread that gets a stack can still be
  // number 0.
  if (stack == 0) return {};
  const std::lock_guard lock(mutex_);
  auto thread = std::make_shared<GuestThread>(*this, threads_created_++, function, argument, stack);
  return {AddHandle(thread), thread};
}

uint32_t Scheduler::NewEvent(bool manual_reset, bool set) {
  const std::lock_guard lock(mutex_);
  return AddHandle(std::make_shared<Waitable>(Waitable{manual_reset, set}));
}

// The caller holds mutex_. The first handles are 0xF8000004 and 0xF8000008; closing one does not
// turn the counter back.
uint32_t Scheduler::AddHandle(std::shared_ptr<Waitable> object) {
  last_handle_ += 4;
  handles_[last_handle_] = std::move(object);
  return last_handle_;
}

void Scheduler::Signal(uint32_t handle, bool set) {
  const std::lock_guard lock(mutex_);
  const auto found = handles_.find(handle);
  if (found == handles_.end()) return;
  found->second->set = set;
  // All objects share changed_, so waking a single waiter could pick one that waits for something
  // else.
  changed_.notify_all();
}

void Scheduler::Close(uint32_t handle) {
  const std::lock_guard lock(mutex_);
  handles_.erase(handle);
}

guest::WaitResult Scheduler::Wait(uint32_t handle, Timeout timeout) {
  std::unique_lock lock(mutex_);
  const auto found = handles_.find(handle);
  if (found == handles_.end()) return guest::kWaitBadHandle;
  // This reference keeps the object alive if another thread closes the handle during the wait.
  const std::shared_ptr<Waitable> object = found->second;
  // WaitFor locks mutex_ itself, and a std::mutex cannot be locked twice by one thread.
  lock.unlock();
  return WaitFor(*object, timeout);
}

guest::WaitResult Scheduler::Sleep(std::chrono::microseconds duration) {
  if (duration.count() == 0) std::this_thread::yield();
  // Nothing can signal this local object, so the wait ends by timeout or termination.
  Waitable never;
  return WaitFor(never, duration);
}

guest::WaitResult Scheduler::WaitFor(Waitable& object, Timeout timeout) {
  std::unique_lock lock(mutex_);
  // No timeout means waiting without limit, and a zero timeout skips the wait and only polls.
  // Termination is tested first below, so it wins over a signal that arrived as well.
  const auto ready = [&] { return object.set || terminating_; };
  if (!timeout) {
    changed_.wait(lock, ready);
  } else if (timeout->count() != 0) {
    changed_.wait_for(lock, *timeout, ready);
  }
  if (terminating_) return guest::kWaitTerminated;
  if (!object.set) return guest::kWaitTimeout;
  // Clears an event without manual reset while the lock is still held. Of several woken waiters
  // one gets through, and the others find it clear and go on waiting.
  object.set = object.manual_reset;
  return guest::kWaitSignalled;
}

void Scheduler::Terminate() {
  const std::lock_guard lock(mutex_);
  terminating_ = true;
  changed_.notify_all();
}

void Scheduler::TerminateAndJoin() {
  Terminate();
  std::unique_lock lock(mutex_);
  while (!threads_.empty()) {
    std::thread thread = std::move(threads_.back());
    threads_.pop_back();
    // A guest thread needs mutex_ to finish Run, so joining with it held would deadlock. The loop
    // looks at threads_ afresh each time and so also joins threads resumed meanwhile. A guest
    // thread must not call this, as it would join itself.
    lock.unlock();
    thread.join();
    lock.lock();
  }
}

bool Scheduler::terminating() {
  const std::lock_guard lock(mutex_);
  return terminating_;
}

}  // namespace quor::system
