// The two ways to touch guest memory at an address that the guest chose.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "support/bytes.h"

namespace sarn {

// A checked view of the console's physical memory, where everything that its GPU reads lives.
class PhysicalMemory {
 public:
  static constexpr uint64_t kSize = 512 << 20;
  static constexpr uint32_t kAddressMask = kSize - 1;

  // The running title's memory; a view of nothing while there is no title.
  static PhysicalMemory OfRuntime();

  PhysicalMemory() = default;
  explicit PhysicalMemory(uint8_t* base) : base_(base) {}

  explicit operator bool() const { return base_ != nullptr; }

  // Only the low 29 bits of `address` count. Empty unless all `size` bytes from address + offset
  // lie in the block.
  std::span<uint8_t> Range(uint32_t address, uint64_t offset, uint64_t size) const {
    const std::span<uint8_t> rest = From(address);
    if (offset > rest.size() || size > rest.size() - offset) return {};
    return rest.subspan(offset, size);
  }
  std::span<uint8_t> Range(uint32_t address, uint64_t size) const {
    return Range(address, 0, size);
  }

  // A copy of the range, for an address that is only a guess: empty, and no fault, also when a page
  // of it cannot be read. Costs a system call.
  std::vector<uint8_t> TryCopy(uint32_t address, uint64_t size) const;

  // Everything from the address to the end of the block.
  std::span<uint8_t> From(uint32_t address) const {
    if (!base_) return {};
    address &= kAddressMask;
    return {base_ + address, kSize - address};
  }

 private:
  uint8_t* base_ = nullptr;
};

// Reads at `base` + a virtual address that may be wild: false, and no fault, when any byte is
// unmapped or lies beyond the guest's 4 GiB. Costs a system call.
bool TryReadGuest(const uint8_t* base, uint64_t address, std::span<uint8_t> target);

// One big-endian value, read in the same way.
template <typename T = uint32_t>
std::optional<T> TryLoadGuest(const uint8_t* base, uint64_t address) {
  uint8_t bytes[sizeof(T)];
  if (!TryReadGuest(base, address, bytes)) return std::nullopt;
  return LoadBig<T>(bytes);
}

}  // namespace sarn
