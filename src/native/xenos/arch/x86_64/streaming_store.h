// Stores past the caches, for output that this processor does not read again soon.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "native/xenos/byte_swap.h"

namespace sarn::native {

// `destination` is 16-byte aligned.
inline void StreamStore(uint8_t* destination, HalfVector value) {
  _mm_stream_si128(reinterpret_cast<__m128i*>(destination), reinterpret_cast<__m128i&>(value));
}

// Orders the streamed stores before every later store, so that whoever is told of the data next
// finds it.
inline void EndStreaming() { _mm_sfence(); }

}  // namespace sarn::native
