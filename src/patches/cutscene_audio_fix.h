#pragma once

#include <quor/ppc/context.h>

namespace sarn {

// A cutscene stalls when its audio streams have played to the end but were never released. If the
// game is in that state, this calls its `release` function and restores the registers afterwards.
void UnstickCutsceneAudio(PPCContext& ctx, uint8_t* base, PPCFunc* release);

}  // namespace sarn
