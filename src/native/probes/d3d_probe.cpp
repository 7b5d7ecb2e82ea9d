/*
 * Owns the table of probe records and, while the probe is on, counts frames in a report over it.
 */
#include "native/probes/d3d_probe.h"

#include "base/paths.h"
#include "probe_list.h"

namespace sarn::native {

SARN_CVAR(bool, sarn_d3d_probe, false, "Count calls to every D3D runtime function");

std::span<ProbeRecord> Probes() {
  static ProbeRecord g_probes[SARN_PROBE_SLOTS];
  return g_probes;
}

void ProbeFrame() {
  if (!SARN_GET(sarn_d3d_probe)) return;
  // Built at the first frame that finds the probe on.
  static ProbeReport report(Probes(), LogPath("d3d_probe.csv"), Clock::Steady());
  report.CountFrame();
}

}  // namespace sarn::native
