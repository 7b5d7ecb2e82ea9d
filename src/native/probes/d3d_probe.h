// Call probes: while sarn_d3d_probe is on, every function of the game's Direct3D run time that has
// no other override is counted, and the counts are written to "d3d_probe.csv" in the logs folder.
#pragma once

#include <span>

#include "base/cvar.h"
#include "native/probes/probe_table.h"

namespace sarn::native {

SARN_DECLARE_CVAR(bool, sarn_d3d_probe);

// One record per slot of the generated probe list, in address order.
std::span<ProbeRecord> Probes();

// The swap override calls this first, once per guest frame.
void ProbeFrame();

}  // namespace sarn::native
