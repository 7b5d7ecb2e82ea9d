// Bit fields, byte order and alignment. Loads and stores need no alignment.
#pragma once

#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

namespace sarn {

// The little-endian functions copy bytes as they are and the big-endian ones always swap, which is
// right only on such a machine.
static_assert(std::endian::native == std::endian::little);

// Bits<4, 8>(0x12345678) is 0x67. As kCount is at least 1, the mask's shift stays below 32.
template <unsigned kFirst, unsigned kCount>
constexpr uint32_t Bits(uint32_t word) {
  static_assert(kCount >= 1 && kFirst + kCount <= 32);
  return (word >> kFirst) & (~0u >> (32 - kCount));
}

// Moves the field's top bit to bit 31, so that the arithmetic right shift extends its sign:
// SignedBits<4, 4>(0xF0) is -1.
template <unsigned kFirst, unsigned kCount>
constexpr int32_t SignedBits(uint32_t word) {
  static_assert(kCount >= 1 && kFirst + kCount <= 32);
  return static_cast<int32_t>(word << (32 - kFirst - kCount)) >> (32 - kCount);
}

template <unsigned kIndex>
constexpr bool Bit(uint32_t word) {
  return Bits<kIndex, 1>(word) != 0;
}

// Adds the remainder's carry after dividing, so no sum can overflow near the type's maximum. The
// divisor must not be zero.
template <std::unsigned_integral T>
constexpr T DivideRoundingUp(T value, std::type_identity_t<T> divisor) {
  return value / divisor + (value % divisor != 0);
}

// Works for alignments that are no power of two: 13 aligned to 12 gives 24. The value plus
// alignment - 1 must fit the type.
template <std::unsigned_integral T>
constexpr T AlignUp(T value, std::type_identity_t<T> alignment) {
  return (value + alignment - 1) / alignment * alignment;
}

template <typename T>
  requires std::is_arithmetic_v<T>
constexpr T ByteSwap(T value) {
  if constexpr (sizeof(T) == 2) {
    return std::bit_cast<T>(__builtin_bswap16(std::bit_cast<uint16_t>(value)));
  } else if constexpr (sizeof(T) == 4) {
    return std::bit_cast<T>(__builtin_bswap32(std::bit_cast<uint32_t>(value)));
  } else if constexpr (sizeof(T) == 8) {
    return std::bit_cast<T>(__builtin_bswap64(std::bit_cast<uint64_t>(value)));
  } else {
    return value;
  }
}

template <typename T>
T LoadLittle(const void* source) {
  T value;
  std::memcpy(&value, source, sizeof value);
  return value;
}

// The value does not take part in deduction, so callers must name T and thereby the number of
// bytes stored.
template <typename T>
void StoreLittle(void* target, std::type_identity_t<T> value) {
  std::memcpy(target, &value, sizeof value);
}

template <typename T>
T LoadBig(const void* source) {
  return ByteSwap(LoadLittle<T>(source));
}

template <typename T>
void StoreBig(void* target, std::type_identity_t<T> value) {
  StoreLittle<T>(target, ByteSwap(value));
}

// The bytes of a contiguous range: a vector, an array, a string or a span.
template <typename Range>
std::span<const uint8_t> AsBytes(const Range& range) {
  // The result is a view, valid only while the range keeps its memory.
  const std::span elements(range);
  return {reinterpret_cast<const uint8_t*>(elements.data()), elements.size_bytes()};
}

}  // namespace sarn
