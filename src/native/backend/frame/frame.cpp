/*
 * Reads the four cvars together into a plain value, which later changes to the cvars do not reach.
 */
#include "native/backend/frame/frame.h"

#include "native/backend/frame/cvars.h"

namespace sarn::native {

FrameSettings FrameSettings::FromCvars() {
  return {.defer_clears = SARN_GET(sarn_native_defer_clears),
          .fetch_resolves = SARN_GET(sarn_native_fetch_resolves),
          .fragment_barriers = SARN_GET(sarn_native_fragment_barriers),
          .slot_targets = SARN_GET(sarn_native_slot_targets)};
}

}  // namespace sarn::native
