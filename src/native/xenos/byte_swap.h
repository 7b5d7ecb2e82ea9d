// Copies big-endian arrays into host order, sixteen bytes at a time. Nothing need be aligned.
#pragma once

#include <cstdint>
#include <span>

#include "support/bytes.h"

namespace sarn::native {

// Shifts and 16-bit shuffles, because baseline x86-64 has no byte shuffle.
using HalfVector = uint16_t __attribute__((vector_size(16)));

inline HalfVector SwapBytesOfHalves(HalfVector halves) { return halves << 8 | halves >> 8; }

inline HalfVector SwapHalvesOfWords(HalfVector halves) {
  return __builtin_shufflevector(halves, halves, 1, 0, 3, 2, 5, 4, 7, 6);
}

// `Unit` is uint16_t or uint32_t. A tail shorter than one unit is not written.
template <typename Unit>
void CopySwapped(std::span<const uint8_t> source, uint8_t* target) {
  const auto swap = [&](size_t at) {
    HalfVector block = LoadLittle<HalfVector>(source.data() + at);
    if constexpr (sizeof(Unit) == 4) block = SwapHalvesOfWords(block);
    StoreLittle<HalfVector>(target + at, SwapBytesOfHalves(block));
  };
  size_t at = 0;
  // Four vectors a turn: the loop's own counting costs as much as swapping one.
  constexpr size_t kVector = sizeof(HalfVector);
  for (; at + 4 * kVector <= source.size(); at += 4 * kVector) {
    swap(at);
    swap(at + kVector);
    swap(at + 2 * kVector);
    swap(at + 3 * kVector);
  }
  for (; at + kVector <= source.size(); at += kVector) swap(at);
  for (; at + sizeof(Unit) <= source.size(); at += sizeof(Unit)) {
    StoreLittle<Unit>(target + at, LoadBig<Unit>(source.data() + at));
  }
}

}  // namespace sarn::native
