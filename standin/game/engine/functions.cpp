#include "standin/game/engine/functions.h"

namespace game {
namespace {

constexpr uint32_t kTicksPerMicrosecond = quor::guest::kTimebaseFrequency / 1'000'000;
constexpr uint32_t kTicksPerBlank = quor::guest::kTimebaseFrequency / 60;
constexpr uint32_t kTicksPerAudioFrame = 16'000 * kTicksPerMicrosecond;

}  // namespace

GAME_FUNCTION(827B5878) {  // LimitFrameRate
  uint32_t period = guest.Load(limiter_word::kBlanksPerFrame) * kTicksPerBlank;
  if (period == 0 && !*guest.At(limiter_word::kAudioUnsynced)) period = kTicksPerAudioFrame;
  const uint32_t last = guest.Load(limiter_word::kLastFrameTicks);
  const uint32_t elapsed = static_cast<uint32_t>(sarnfs_query_timebase()) - last;
  if (elapsed < period) guest.Call(sub_8378F5D0, (period - elapsed) / kTicksPerMicrosecond);
  guest.Store(limiter_word::kLastFrameTicks, last + (elapsed < period ? period : elapsed));
}

// The game's fault: nothing here releases the audio when its streams have finished.
GAME_FUNCTION(824DC130) {  // UpdateCutscene
  const PPCContext& ctx = guest.ctx();
  guest.Return(ctx.r3.u32 + ctx.r4.u32 + ctx.r5.u32);
}

GAME_FUNCTION(823F30F0) {  // ReleaseCutsceneAudio(player, force, fade time)
  PPCContext& ctx = guest.ctx();
  if (ctx.r3.u64 == cutscene_word::kPlayer && ctx.r4.u64 == 1 && ctx.r5.u64 == 10) {
    guest.Store(cutscene_word::kState, cutscene_word::kOver);
  }
  // Like any guest function, it leaves the volatile registers in a mess.
  ctx.r3.u64 = ctx.r4.u64 = ctx.r5.u64 = ctx.r12.u64 = ctx.lr = 0xDEADBEEF;
}

GAME_FUNCTION(837972B8) { guest.Kernel(Service::kWait, guest.ctx().r3.u32, guest.ctx().r4.u32); }

GAME_FUNCTION(8378F5D0) { guest.Kernel(Service::kSleep, guest.ctx().r3.u32); }

GAME_FUNCTION(83216200) {
  guest.Kernel(Service::kWait, guest.ctx().r3.u32, quor::guest::kWaitForever);
}

GAME_FUNCTION(83216298) { guest.Kernel(Service::kSetEvent, guest.ctx().r3.u32); }

}  // namespace game
