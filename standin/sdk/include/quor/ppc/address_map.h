// The guest's 4 GiB address space. Whatever is not named here is an unmapped hole, and so is the
// unallocated part of the virtual heap. Freestanding.
#pragma once

#include <stdint.h>

namespace quor::guest {

inline constexpr uint32_t kPageSize = 0x1000;

// Ordinary allocations and thread stacks. No physical address.
inline constexpr uint32_t kVirtualHeapBase = 0x40000000;
inline constexpr uint32_t kVirtualHeapSize = 0x30000000;

// The executable image and its static data: always mapped, zero beyond the loaded file. No
// physical address.
inline constexpr uint32_t kImageBase = 0x82000000;
inline constexpr uint32_t kImageSize = 0x06000000;

// Physical memory, always mapped, seen through three windows. Allocations lie above 16 MiB.
inline constexpr uint32_t kPhysicalSize = 0x20000000;
inline constexpr uint32_t kWindowA = 0xA0000000;  // kWindowA + x is physical x.
inline constexpr uint32_t kWindowC = 0xC0000000;  // kWindowC + x is physical x.
inline constexpr uint32_t kWindowE = 0xE0000000;  // kWindowE + x is physical x + 0x1000.
inline constexpr uint32_t kWindowEHostOffset = 0x1000;

// A guest address lies at base + address + HostOffset(address).
constexpr uint32_t HostOffset(uint32_t address) {
  return address >= kWindowE ? kWindowEHostOffset : 0;
}

}  // namespace quor::guest
