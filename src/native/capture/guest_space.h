#pragma once

#include <quor/memory.h>

#include <cstdint>
#include <optional>
#include <span>

#include "base/guest_memory.h"
#include "support/bytes.h"

namespace sarn::native {

// The guest's virtual addresses, as the arguments of Direct3D calls use them. Cheap to copy.
class GuestSpace {
 public:
  explicit GuestSpace(const quor::memory::Memory& memory) : memory_(&memory) {}

  // Unchecked, for the small objects that the game's own call dereferences too.
  const uint8_t* At(uint32_t address) const { return memory_->TranslateVirtual(address); }
  template <typename T = uint32_t>
  T Load(uint32_t address) const {
    return LoadBig<T>(At(address));
  }

  // For a range whose size or address the guest chose freely. Empty, without a fault, unless every
  // byte can be read.
  std::span<const uint8_t> Readable(uint32_t address, uint64_t bytes) const;
  // One value at such an address.
  template <typename T = uint32_t>
  std::optional<T> TryLoad(uint32_t address) const {
    const std::span<const uint8_t> bytes = Readable(address, sizeof(T));
    if (bytes.empty()) return std::nullopt;
    return LoadBig<T>(bytes.data());
  }

  PhysicalMemory Physical() const { return PhysicalMemory(memory_->physical_membase()); }
  std::optional<uint32_t> TryToPhysical(uint32_t address) const {
    const uint32_t physical = memory_->GetPhysicalAddress(address);
    if (physical == quor::memory::Memory::kNoPhysicalAddress) return std::nullopt;
    return physical;
  }
  // An address outside the physical windows keeps its low 29 bits.
  uint32_t ToPhysical(uint32_t address) const {
    return TryToPhysical(address).value_or(address & PhysicalMemory::kAddressMask);
  }

  bool operator==(const GuestSpace&) const = default;

 private:
  const quor::memory::Memory* memory_;
};

// GuestSpace::ToPhysical() that remembers the last page it translated: the physical windows never
// move, so a page translates as it did before. One thread.
class PhysicalTranslation {
 public:
  uint32_t ToPhysical(const GuestSpace& memory, uint32_t address) {
    constexpr uint32_t kOffsetMask = quor::guest::kPageSize - 1;
    const uint32_t page = address & ~kOffsetMask;
    if (!last_ || last_->memory != memory || last_->page != page) {
      last_ = {memory, page, memory.ToPhysical(page)};
    }
    return last_->physical | (address & kOffsetMask);
  }

 private:
  struct Page {
    GuestSpace memory;
    uint32_t page;
    uint32_t physical;
  };
  std::optional<Page> last_;
};

}  // namespace sarn::native
