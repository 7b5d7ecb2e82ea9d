// Floats made from their bits.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "support/bytes.h"

namespace sarn::native {

// For an exponent from -126 to 127.
constexpr float PowerOfTwo(int32_t exponent) {
  return std::bit_cast<float>((exponent + 127) << 23);
}

inline float HalfToFloat(uint16_t half) {
  const uint32_t exponent = Bits<10, 5>(half);
  const uint32_t mantissa = Bits<0, 10>(half);
  // Moves the exponent from a bias of 15 to one of 127, which is 112 more; 31, which marks
  // infinity and NaN, becomes the float's 255.
  const uint32_t float_exponent = exponent == 31 ? 255 : exponent + 112;
  // Exponent 0 has no implied leading one: the mantissa counts units of 2^-24, and 0 gives zero.
  const float size = exponent == 0 ? static_cast<float>(mantissa) * 0x1p-24f
                                   : std::bit_cast<float>(float_exponent << 23 | mantissa << 13);
  return Bit<15>(half) ? -size : size;
}

// Rounds to the nearest, halves away from zero.
inline uint16_t FloatToHalf(float value) {
  constexpr uint32_t kSign = 0x8000, kInfinity = 0x7C00, kNan = 0x7E00;
  constexpr uint32_t kRebias = 112 << 23, kHalfUnit = 1 << 12;
  const uint32_t sign = std::signbit(value) ? kSign : 0;
  const float size = std::abs(value);
  if (std::isnan(size)) return sign | kNan;
  if (size >= 0x1p16f) return sign | kInfinity;
  // Below the smallest normal half the result counts units of 2^-24. Rounding up to 1024 gives
  // 0x400, which is that smallest normal half.
  if (size < 0x1p-14f) return sign | std::lround(size * 0x1p24f);
  // A carry out of the mantissa steps the exponent, as it should: 65520 gives 0x7C00, infinity.
  return sign | (std::bit_cast<uint32_t>(size) - kRebias + kHalfUnit) >> 13;
}

}  // namespace sarn::native
