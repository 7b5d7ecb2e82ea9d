// The lines logged at the end of a statistics period, as averages per frame.
#pragma once

#include <cstddef>
#include <cstdint>

#include "native/backend/frame/statistics.h"

namespace sarn::native {

void LogDrawStatistics(const PeriodStats& period, uint32_t last_frame_draws, size_t rect_sites);
// Only for the ways of resolving that the device has.
void LogResolveStatistics(const PeriodStats::Resolves& resolves, bool in_pass, bool compute);
// Also takes the write watch's own counters.
void LogCacheStatistics(const PeriodStats& period);

}  // namespace sarn::native
