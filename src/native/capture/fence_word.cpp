/*
 * Holds fence values back by a set number of kicks, and passes each through the coupling before it
 * is released. OnWrite() decides what the command processor writes; Flush() stores the newest
 * value itself, in the byte order of the last write.
 */
#include "native/capture/fence_word.h"

#include <algorithm>
#include <bit>

#include "native/capture/cvars.h"
#include "support/bytes.h"

namespace sarn::native {
namespace {

constexpr uint32_t kFenceStepPerKick = 2;

// With k8In16, 0x11223344 becomes 0x22114433: bytes swap within each half.
uint32_t InGuestOrder(uint32_t value, uint32_t endian) {
  enum Endian : uint32_t { kNone, k8In16, k8In32, k16In32 };
  switch (endian) {
    case k8In16:
      return std::rotl(ByteSwap(value), 16);
    case k8In32:
      return ByteSwap(value);
    case k16In32:
      return std::rotl(value, 16);
    default:
      return value;
  }
}

}  // namespace

uint32_t FenceWord::OnWrite(uint32_t address, uint32_t value, uint32_t endian,
                            const PhysicalMemory& memory) {
  const uint32_t known = address_.load(std::memory_order_acquire);
  if (known == 0 || ((known ^ address) & PhysicalMemory::kAddressMask) != 0) return value;

  std::lock_guard lock(mutex_);
  latest_ = value;
  endian_ = endian;
  const uint32_t lag = std::max(SARN_GET(sarn_native_fence_lag), 0);
  const uint32_t held = value - kFenceStepPerKick * lag;
  // The signed difference survives wraparound and keeps the value from going back: after a flush
  // of 100, a write of 102 with lag 3 gives 96, so 100 stays.
  if (!released_ || static_cast<int32_t>(held - *released_) > 0) released_ = held;
  coupling_.FenceReached(*released_, memory);
  return *released_;
}

void FenceWord::Flush(const PhysicalMemory& memory) {
  std::lock_guard lock(mutex_);
  if (!released_ || *released_ == latest_) return;
  released_ = latest_;
  // Comes before the store, since the game may reuse the buffers once it sees the value.
  coupling_.FenceReached(latest_, memory);
  // The GPU writes whole, aligned words.
  const std::span<uint8_t> word = memory.Range(address_.load() & ~3u, sizeof(uint32_t));
  if (word.empty()) return;
  std::atomic_ref(*reinterpret_cast<uint32_t*>(word.data()))
      .store(InGuestOrder(latest_, endian_), std::memory_order_release);
}

}  // namespace sarn::native
