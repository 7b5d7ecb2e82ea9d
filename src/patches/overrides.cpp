// Binds the patches to the game's functions, with one instance of each for the process.
#include <quor/graphics/skip_rendering.h>

#include "base/override.h"
#include "patches/cutscene_audio_fix.h"
#include "patches/frame_limit.h"
#include "patches/gpu_fence_wait.h"
#include "patches/wait_profile.h"
#include "patches/wait_timeline.h"
#include "platform/system.h"

namespace sarn {
namespace {

FrameLimiter g_frame_limiter(Clock::Steady(), platform::OptOutOfPowerThrottling);
// Declared before g_gpu_fence_wait, which is given a reference to it: objects of one file are
// constructed in order and destroyed in reverse.
WaitProfile g_wait_profile(Clock::Steady());
WaitTimeline g_timeline(Clock::Steady());
GpuFenceWait g_gpu_fence_wait(quor_skip_rendering_wake, g_wait_profile, Clock::Steady());

}  // namespace

// Has external linkage, unlike g_wait_profile, so that overrides in other files can reach the one
// profiler.
void WaitProfileTimed(uint32_t address, PPCContext& ctx, uint8_t* base, PPCFunc* implementation) {
  g_wait_profile.Timed(address, ctx, base, implementation);
}

SARN_OVERRIDE(827B5878) { g_frame_limiter.EndFrame(ctx, base, __imp__sub_827B5878); }

SARN_IMPORT_GUEST_FUNCTION(823F30F0);
// The fix runs first and on the same context, so the game's function starts with whatever
// registers it leaves.
SARN_OVERRIDE(824DC130) {
  UnstickCutsceneAudio(ctx, base, __imp__sub_823F30F0);
  __imp__sub_824DC130(ctx, base);
}

// The other half of the coupling: tells how many game threads are inside Wait() at this moment, 0
// when there is none.
extern "C" uint32_t quor_skip_rendering_gpu_waiters() { return g_gpu_fence_wait.Waiters(); }

SARN_OVERRIDE(8380CEF8) { g_gpu_fence_wait.Wait(ctx, base, __imp__sub_8380CEF8); }

SARN_OVERRIDE(83216200) { g_wait_profile.SemaphoreWait(ctx, base, __imp__sub_83216200); }
SARN_OVERRIDE(83216298) { g_wait_profile.SemaphoreRelease(ctx, base, __imp__sub_83216298); }

SARN_OVERRIDE(831CD850) {
  g_timeline.Event("pass start");
  __imp__sub_831CD850(ctx, base);
  g_timeline.Event("pass end");
}

SARN_OVERRIDE(831B83A0) {
  g_timeline.Event("submit");
  __imp__sub_831B83A0(ctx, base);
}

SARN_OVERRIDE(831B83F0) {
  g_timeline.Event("wait begin");
  __imp__sub_831B83F0(ctx, base);
  g_timeline.Event("wait end");
}

// The address is given as bare hex digits because it is pasted twice: 837972B8 becomes the number
// 0x837972B8, which names the site in the log, and the function __imp__sub_837972B8.
#define SARN_TIMED_WAIT(address) \
  SARN_OVERRIDE(address) { WaitProfileTimed(0x##address, ctx, base, __imp__sub_##address); }

SARN_TIMED_WAIT(837972B8)
SARN_TIMED_WAIT(8378F5D0)
SARN_TIMED_WAIT(83798C98)
SARN_TIMED_WAIT(83798C00)
SARN_TIMED_WAIT(83798B68)
SARN_TIMED_WAIT(83791358)
SARN_TIMED_WAIT(8378ED80)
SARN_TIMED_WAIT(837C9000)
SARN_TIMED_WAIT(837C52A8)
SARN_TIMED_WAIT(83798D30)
SARN_TIMED_WAIT(83797E78)
SARN_TIMED_WAIT(83790B38)
SARN_TIMED_WAIT(83790900)
SARN_TIMED_WAIT(83790830)
SARN_TIMED_WAIT(83790750)
SARN_TIMED_WAIT(8380C8F0)
SARN_TIMED_WAIT(8380C988)
SARN_TIMED_WAIT(838204D8)
SARN_TIMED_WAIT(83820A90)

}  // namespace sarn
