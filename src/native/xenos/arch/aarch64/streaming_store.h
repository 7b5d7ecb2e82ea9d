// Stores past the caches, for output that this processor does not read again soon.
#pragma once

#include <cstdint>
#include <cstring>

#include "native/xenos/byte_swap.h"

namespace sarn::native {

// `destination` is 16-byte aligned.
inline void StreamStore(uint8_t* destination, HalfVector value) {
  uint64_t halves[2];
  std::memcpy(halves, &value, sizeof halves);
  asm volatile("stnp %x0, %x1, [%2]"
               :
               : "r"(halves[0]), "r"(halves[1]), "r"(destination)
               : "memory");
}

// Orders the streamed stores before every later store, so that whoever is told of the data next
// finds it.
inline void EndStreaming() { asm volatile("dmb ishst" : : : "memory"); }

}  // namespace sarn::native
