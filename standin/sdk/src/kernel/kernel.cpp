/*
 * Serves the guest's calls into the kernel. InitializeKernel registers one host function per
 * service at that service's guest address; each passes r3 to r5 to Serve, which turns to the
 * memory, the scheduler or the input system, and the result goes back in r3. Serve finds the
 * kernel through the global kernel_state(), so that must be set before guest code runs. The
 * achievement manager is separate and keeps its callbacks and events under one lock.
 */
#include <quor/input/input.h>
#include <quor/kernel/init.h>
#include <quor/runtime.h>
#include <quor/runtime/services.h>

#include <cstring>
#include <utility>

#include "standin/sdk/src/kernel/scheduler.h"

namespace quor {
namespace system {

// Dereferences the runtime's memory, so that must exist before the kernel state is made.
KernelState::KernelState(Runtime& runtime)
    : runtime_(runtime),
      memory_(runtime.memory()),
      scheduler_(std::make_unique<Scheduler>(*memory_)) {}

KernelState::~KernelState() = default;

void KernelState::TerminateTitle() { scheduler_->Terminate(); }

// Handles count up and aren't reused after removal, so an old one can't remove a later callback.
uint64_t AchievementManager::RegisterNotificationCallback(Callback callback) {
  const std::lock_guard lock(mutex_);
  callbacks_[++last_handle_] = std::move(callback);
  return last_handle_;
}

void AchievementManager::UnregisterCallback(uint64_t handle) {
  const std::lock_guard lock(mutex_);
  callbacks_.erase(handle);
}

// Callbacks run with the lock held: once UnregisterCallback has returned on another thread, its
// callback is no longer running. An event unlocked twice is listed and reported twice.
void AchievementManager::Unlock(const AchievementEvent& event) {
  const std::lock_guard lock(mutex_);
  unlocked_.push_back(event);
  for (const auto& [handle, callback] : callbacks_) callback(event);
}

std::vector<AchievementEvent> AchievementManager::Unlocked() const {
  const std::lock_guard lock(mutex_);
  return unlocked_;
}

}  // namespace system

namespace kernel {
namespace {

using guest::Service;

// Returns 0 when no function is registered at `address`.
uint32_t StartThread(system::KernelState& kernel, uint32_t address, uint32_t argument) {
  PPCFunc* function = kernel.runtime().function_dispatcher()->Find(address);
  if (!function) return 0;
  const system::Scheduler::Thread thread = kernel.scheduler().NewThread(function, argument);
  if (thread.object) thread.object->Resume();
  return thread.handle;
}

// Writes the record whatever the result, all zeros when there is no input system. The bytes are
// copied unchanged, so the two records must agree in layout and not just in size.
uint32_t ReadPad(system::KernelState& kernel, uint32_t user, uint32_t address) {
  static_assert(sizeof(guest::PadState) == sizeof(input::X_INPUT_STATE));
  system::IInputSystem* input = kernel.runtime().input_system();
  input::X_INPUT_STATE state{};
  const uint32_t result = input ? input->GetState(user, &state) : guest::kPadNotConnected;
  std::memcpy(kernel.memory()->TranslateVirtual(address), &state, sizeof(state));
  return result;
}

// No value means a wait without limit; 0 stays a timeout of zero length.
system::Scheduler::Timeout WaitTimeout(uint32_t milliseconds) {
  if (milliseconds == guest::kWaitForever) return std::nullopt;
  return std::chrono::milliseconds(milliseconds);
}

// Services that end in `break` return 0. There is no default case, so that a compiler can warn
// when a new service isn't handled.
uint32_t Serve(Service service, uint32_t first, uint32_t second, uint32_t third) {
  system::KernelState& kernel = *system::kernel_state();
  system::Scheduler& scheduler = kernel.scheduler();
  switch (service) {
    case Service::kAllocateVirtual:
      return kernel.memory()->AllocateVirtual(first);
    case Service::kAllocatePhysical:
      return kernel.memory()->AllocatePhysical(first, second, third);
    case Service::kFree:
      return kernel.memory()->Free(first);
    case Service::kGetPhysicalAddress:
      return kernel.memory()->GetPhysicalAddress(first);
    case Service::kCreateThread:
      return StartThread(kernel, first, second);
    case Service::kCreateEvent:
      return scheduler.NewEvent(first != 0, second != 0);
    case Service::kSetEvent:
    case Service::kResetEvent:
      scheduler.Signal(first, service == Service::kSetEvent);
      break;
    case Service::kWait:
      return scheduler.Wait(first, WaitTimeout(second));
    case Service::kCloseHandle:
      scheduler.Close(first);
      break;
    // Sleep counts microseconds, while kWait above counts milliseconds.
    case Service::kSleep:
      return scheduler.Sleep(std::chrono::microseconds(first));
    case Service::kGetPadState:
      return ReadPad(kernel, first, second);
    case Service::kTerminateTitle:
      scheduler.Terminate();
      break;
    case Service::kIsTitleTerminating:
      return scheduler.terminating();
    case Service::kCount:
      break;
  }
  return 0;
}

// A template because a registered function isn't told which service it was called for. Storing the
// 32-bit result in the whole register clears its upper half.
template <Service kService>
void Entry(PPCContext& ctx, uint8_t*) {
  ctx.r3.u64 = Serve(kService, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32);
}

// Walks the numbers from 0 up to, but not including, kCount, so the services must be numbered
// without gaps and kCount must stay last.
template <uint32_t... kIndex>
void RegisterServices(runtime::FunctionDispatcher& dispatcher,
                      std::integer_sequence<uint32_t, kIndex...>) {
  (dispatcher.Register(guest::ServiceAddress(Service{kIndex}), Entry<Service{kIndex}>), ...);
}

}  // namespace

void InitializeKernel(Runtime* runtime, system::KernelState*) {
  RegisterServices(*runtime->function_dispatcher(),
                   std::make_integer_sequence<uint32_t, static_cast<uint32_t>(Service::kCount)>());
}

// The size is checked before the shift, which would overflow from 4096 on: 4097 << 20 wraps to 1
// MiB. 0 megabytes fails, since AllocateVirtual returns 0 for it.
bool crt::InitHeap(uint32_t megabytes, memory::Memory* memory) {
  return megabytes <= guest::kVirtualHeapSize >> 20 &&
         memory->AllocateVirtual(megabytes << 20) != 0;
}

}  // namespace kernel
}  // namespace quor
