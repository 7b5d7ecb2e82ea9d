// Where the processor has no stores past the caches, ordinary ones.
#pragma once

#include <cstdint>

#include "native/xenos/byte_swap.h"

namespace sarn::native {

// `destination` is 16-byte aligned.
inline void StreamStore(uint8_t* destination, HalfVector value) {
  StoreLittle<HalfVector>(destination, value);
}

inline void EndStreaming() {}

}  // namespace sarn::native
