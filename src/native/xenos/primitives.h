// The console's primitive types, as a draw call names them.
#pragma once

#include <cstdint>

namespace sarn::native {

inline constexpr uint32_t kPointList = 1;
inline constexpr uint32_t kLineList = 2;
inline constexpr uint32_t kLineStrip = 3;
inline constexpr uint32_t kTriangleList = 4;
inline constexpr uint32_t kTriangleFan = 5;
inline constexpr uint32_t kTriangleStrip = 6;
inline constexpr uint32_t kRectList = 8;  // Three corners of each rectangle.
inline constexpr uint32_t kQuadList = 13;

}  // namespace sarn::native
