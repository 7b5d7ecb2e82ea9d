/*
 * Checks that a guest range is in bounds, then copies it through platform::ReadOwnMemory instead
 * of dereferencing it.
 */
#include "base/guest_memory.h"

#include <quor/memory.h>
#include <quor/system/kernel_state.h>

#include "platform/system.h"

namespace sarn {

PhysicalMemory PhysicalMemory::OfRuntime() {
  quor::system::KernelState* kernel = quor::system::kernel_state();
  return kernel ? PhysicalMemory(kernel->memory()->physical_membase()) : PhysicalMemory();
}

std::vector<uint8_t> PhysicalMemory::TryCopy(uint32_t address, uint64_t size) const {
  const std::span<const uint8_t> range = Range(address, size);
  std::vector<uint8_t> copy(range.size());
  // Range is empty for a null base, a zero size or a range that leaves the block.
  if (copy.empty() || !platform::ReadOwnMemory(range.data(), copy)) return {};
  return copy;
}

bool TryReadGuest(const uint8_t* base, uint64_t address, std::span<uint8_t> target) {
  constexpr uint64_t kAddressSpace = uint64_t{1} << 32;
  // Subtracting instead of adding avoids overflow: at 0xFFFFFFFC four bytes fit, five do not.
  return address <= kAddressSpace && target.size() <= kAddressSpace - address &&
         platform::ReadOwnMemory(base + address, target);
}

}  // namespace sarn
