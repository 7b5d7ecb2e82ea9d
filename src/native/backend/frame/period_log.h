#pragma once

#include <cstddef>
#include <cstdint>

#include "native/backend/frame/statistics.h"

namespace sarn::native {

// The report at the end of a statistics period, in the order of its paragraphs.
void LogDrawStatistics(const PeriodStats& period, uint32_t last_frame_draws, size_t rect_sites);

}  // namespace sarn::native
