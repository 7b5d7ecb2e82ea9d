#pragma once

#include <cstdint>

namespace sarn::native {

// A way of drawing chosen draws wrongly on purpose, to find out why one does not show.
// The values are part of pipeline keys.
enum class DiagMode : uint32_t { kOff, kDepthAlways, kNoCull, kFlat, kFlatDepthAlways };

constexpr bool IsFlat(DiagMode mode) {
  return mode == DiagMode::kFlat || mode == DiagMode::kFlatDepthAlways;
}
constexpr bool PassesDepthAlways(DiagMode mode) {
  return mode == DiagMode::kDepthAlways || mode == DiagMode::kFlatDepthAlways;
}

// The mode that the user chose, modulo the number of modes. Any thread.
void SetDiagMode(uint32_t mode);
void CycleDiagMode();
DiagMode CurrentDiagMode();

}  // namespace sarn::native
