#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

#include "base/guest_memory.h"
#include "native/capture/fence_coupling.h"

namespace sarn::native {

// The word in guest memory that tells the game how far the GPU has come. Every value passes the
// fence coupling before the game sees it, and may be held back by sarn_native_fence_lag kicks.
class FenceWord {
 public:
  explicit FenceWord(FenceCoupling& coupling) : coupling_(coupling) {}

  // The game's Direct3D thread. Until it is known, every write passes unchanged.
  void SetAddress(uint32_t physical) { address_.store(physical, std::memory_order_release); }

  // The command processor is about to write `value`; returns what it must write instead.
  uint32_t OnWrite(uint32_t address, uint32_t value, uint32_t endian, const PhysicalMemory& memory);
  // Writes the newest value, if it is still held back.
  void Flush(const PhysicalMemory& memory);

 private:
  FenceCoupling& coupling_;
  std::atomic<uint32_t> address_ = 0;

  std::mutex mutex_;  // Taken before the coupling's locks.
  std::optional<uint32_t> released_;
  uint32_t latest_ = 0;
  uint32_t endian_ = 0;
};

}  // namespace sarn::native
