/*
 * Status codes are unsigned integers: zero is success and the failures here start at 0xC0000000,
 * so a test for `status < 0` never holds.
 */
#pragma once

#include <cstdint>

namespace quor {

using Status = uint32_t;

inline constexpr Status kStatusSuccess = 0;
inline constexpr Status kStatusInvalidParameter = 0xC000000D;
inline constexpr Status kStatusNoSuchFile = 0xC000000F;
inline constexpr Status kStatusNoMemory = 0xC0000017;
inline constexpr Status kStatusAccessDenied = 0xC0000022;
inline constexpr Status kStatusInvalidImageFormat = 0xC000007B;

}  // namespace quor
