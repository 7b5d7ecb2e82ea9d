/*
 * Keeps the chosen mode in one atomic; any number set is wrapped into the name table's range, so
 * cycling from 4 gives 5 % 5 = 0.
 */
#include "native/backend/frame/diag_mode.h"

#include <array>
#include <atomic>

#include "base/log.h"

namespace sarn::native {
namespace {

// Indexed by DiagMode's values, so both must keep the same order.
constexpr std::array kDiagNames = {"off", "depth_always", "no_cull", "flat", "flat+depth_always"};

std::atomic<uint32_t> g_diag_mode = 0;

}  // namespace

void SetDiagMode(uint32_t mode) {
  mode %= kDiagNames.size();
  g_diag_mode = mode;
  SARN_LOG_INFO("[native] tree diagnostic mode {} ({})", mode, kDiagNames[mode]);
}

void CycleDiagMode() { SetDiagMode(g_diag_mode + 1); }

DiagMode CurrentDiagMode() { return static_cast<DiagMode>(g_diag_mode.load()); }

}  // namespace sarn::native
