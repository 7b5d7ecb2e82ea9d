#include "native/capture/guest_space.h"

namespace sarn::native {

std::span<const uint8_t> GuestSpace::Readable(uint32_t address, uint64_t bytes) const {
  // Physical memory is always mapped, which spares the usual case a system call.
  if (const std::optional<uint32_t> physical = TryToPhysical(address)) {
    return Physical().Range(*physical, bytes);
  }
  constexpr uint64_t kPageSize = quor::guest::kPageSize;
  for (uint64_t probe = address; probe - address < bytes; probe = AlignUp(probe + 1, kPageSize)) {
    if (!TryLoadGuest<uint8_t>(memory_->virtual_membase(), probe)) return {};
  }
  return {At(address), static_cast<size_t>(bytes)};
}

}  // namespace sarn::native
