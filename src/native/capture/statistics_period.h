#pragma once

#include <cstdint>

namespace sarn::native {

// Capture logs its statistics once in this many frames.
inline constexpr uint64_t kCaptureReportFrames = 300;

}  // namespace sarn::native
