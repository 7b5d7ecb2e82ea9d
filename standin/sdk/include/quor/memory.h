// Guest memory, laid out as in <quor/ppc/address_map.h>. Thread-safe. One Memory exists at a time;
// the run time's is quor::system::kernel_state()->memory().
#pragma once

#include <quor/ppc/address_map.h>

#include <cstdint>
#include <memory>
#include <utility>

namespace quor::memory {

class Heap {
 public:
  constexpr Heap(uint32_t base, uint32_t size, uint32_t host_offset, bool physical)
      : base_(base), size_(size), host_offset_(host_offset), physical_(physical) {}

  uint32_t base() const { return base_; }
  uint32_t size() const { return size_; }
  uint32_t host_address_offset() const { return host_offset_; }
  bool is_physical() const { return physical_; }

 private:
  uint32_t base_;
  uint32_t size_;
  uint32_t host_offset_;
  bool physical_;
};

class Memory {
 public:
  static constexpr uint32_t kNoPhysicalAddress = 0xFFFFFFFF;

  // Null when the address space cannot be reserved or another Memory exists.
  static std::unique_ptr<Memory> Create();
  ~Memory();

  // The `base` of every guest function.
  uint8_t* virtual_membase() const { return virtual_membase_; }
  // All 512 MiB of physical memory. Always writable: writes through it are never reported.
  uint8_t* physical_membase() const { return physical_membase_; }

  // Null for an address outside every heap. Takes no lock.
  const Heap* LookupHeap(uint32_t address) const;
  // kNoPhysicalAddress for an address outside the physical windows. Takes no lock.
  uint32_t GetPhysicalAddress(uint32_t address) const;

  // Unchecked: the result may point into a hole.
  uint8_t* TranslateVirtual(uint32_t address) const {
    return virtual_membase_ + address + guest::HostOffset(address);
  }

  // Both return the guest virtual address of zeroed whole pages, or 0. A virtual allocation is
  // followed by an unmapped page. `alignment`, a power of two, applies to the physical address.
  uint32_t AllocateVirtual(uint32_t bytes);
  uint32_t AllocatePhysical(uint32_t bytes, uint32_t alignment = guest::kPageSize,
                            uint32_t window = guest::kWindowA);
  // False when no allocation starts at the address.
  bool Free(uint32_t address);

  // Called on the writing thread, from its fault handler, before the first write through a window
  // lands on an armed page; the page is then disarmed. The range is that page. It must not arm
  // pages nor touch armed ones. Returns the range to disarm with it (at least the one given).
  using PhysicalMemoryInvalidationCallback = std::pair<uint32_t, uint32_t> (*)(
      void* context, uint32_t physical_address, uint32_t length, bool exact_range);
  void* RegisterPhysicalMemoryInvalidationCallback(PhysicalMemoryInvalidationCallback callback,
                                                   void* context);
  void UnregisterPhysicalMemoryInvalidationCallback(void* handle);

  // Arms every page that the range touches. Never overlaps a callback and its disarming.
  void EnablePhysicalMemoryAccessCallbacks(uint32_t physical_address, uint32_t length,
                                           bool invalidation_notifications, bool data_providers);

 private:
  struct Impl;
  explicit Memory(std::unique_ptr<Impl> impl);

  std::unique_ptr<Impl> impl_;
  uint8_t* virtual_membase_;
  uint8_t* physical_membase_;
};

}  // namespace quor::memory
