/*
 * Provides process-wide services to guest code: device registers behind address ranges, functions
 * looked up by guest address, a tick counter and a global lock. CheckLoad and CheckStore pass an
 * address to the callbacks of the range that holds it, and return false when there is none.
 */
#include <quor/audio/sdl_audio_system.h>
#include <quor/ppc/guest_abi.h>
#include <quor/runtime.h>
#include <quor/runtime/services.h>

#include <chrono>

#include "standin/sdk/src/core/log.h"

namespace quor {
namespace runtime {

MMIOHandler* MMIOHandler::global_handler() {
  // Never deleted, so it stays usable while other static objects are destroyed at exit.
  static MMIOHandler* const handler = new MMIOHandler;
  return handler;
}

void MMIOHandler::RegisterRange(uint32_t base, Range range) {
  const std::lock_guard lock(mutex_);
  ranges_[base] = std::move(range);
}

void MMIOHandler::UnregisterRange(uint32_t base) {
  const std::lock_guard lock(mutex_);
  ranges_.erase(base);
}

// The caller holds mutex_ for as long as it uses the result, which points into ranges_.
const MMIOHandler::Range* MMIOHandler::Find(uint32_t address) const {
  for (const auto& [base, range] : ranges_) {
    // One unsigned comparison tests both ends. With base 0x1000 and 0x100 bytes, 0x10FF gives 0xFF
    // and matches, while 0x0FFF wraps to 0xFFFFFFFF and does not.
    if (address - base < range.bytes) return &range;
  }
  return nullptr;
}

bool MMIOHandler::CheckLoad(uint32_t address, uint32_t* value) {
  const std::lock_guard lock(mutex_);
  const Range* range = Find(address);
  // Runs under the lock, so no other thread can unregister the range meanwhile. Without a match
  // `value` stays as it was.
  if (range) *value = range->load(address);
  return range != nullptr;
}

bool MMIOHandler::CheckStore(uint32_t address, uint32_t value) {
  const std::lock_guard lock(mutex_);
  const Range* range = Find(address);
  if (range) range->store(address, value);
  return range != nullptr;
}

PPCFunc* FunctionDispatcher::Find(uint32_t address) const {
  const auto found = functions_.find(address);
  return found == functions_.end() ? nullptr : found->second;
}

PPCFunc* ResolveIndirectFunction(uint32_t address) {
  const system::KernelState* kernel = system::kernel_state();
  PPCFunc* function = kernel ? kernel->runtime().function_dispatcher()->Find(address) : nullptr;
  if (function) return function;
  log::Error(fmt::format("Indirect call of {:08X}, which is no function", address));
  // An empty function takes the place of the missing one, so callers can call the result without a
  // null check.
  return [](PPCContext&, uint8_t*) {};
}

}  // namespace runtime

uint64_t chrono::Clock::QueryGuestTickCount() {
  using Ticks = std::chrono::duration<uint64_t, std::ratio<1, guest::kTimebaseFrequency>>;
  // The steady clock does not jump when the time of day is changed.
  return std::chrono::duration_cast<Ticks>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::recursive_mutex& thread::global_critical_region::mutex() {
  // Recursive, so a thread inside the region can enter it again.
  static std::recursive_mutex* const region = new std::recursive_mutex;
  return *region;
}

std::unique_ptr<system::IAudioSystem> audio::sdl::SDLAudioSystem::Create(
    runtime::FunctionDispatcher*) {
  return std::make_unique<SDLAudioSystem>();
}

}  // namespace quor
