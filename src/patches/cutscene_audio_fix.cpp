/*
 * Detects a cutscene that waits for an audio release although neither of its streams is still
 * playing, and then calls the game's release function itself. The checks only read guest memory;
 * the guest registers are changed for the call alone and put back after it.
 */
#include "patches/cutscene_audio_fix.h"

#include <cstddef>
#include <cstring>

#include "base/guest_memory.h"
#include "base/log.h"

namespace sarn {
namespace {

// The game's static data, which is always mapped.
constexpr uint32_t kAudioManager = 0x83A320F8;
constexpr uint32_t kFirstStreamId = 0x83A334AC;
constexpr uint32_t kSecondStreamId = 0x83A334B0;
constexpr uint32_t kCutsceneState = 0x83A334C4;
constexpr uint32_t kReleasePending = 0x83A334C8;
constexpr uint32_t kStreamTable = 0x83A348F8;
constexpr uint32_t kStateAwaitingRelease = 5;

// Stream objects.
constexpr uint32_t kStreamHeapBegin = 0xC0000000;
constexpr uint32_t kStreamHeapEnd = 0xE0000000;
constexpr uint64_t kPlayedOffset = 0x7C;
constexpr uint64_t kLengthOffset = 0x88;

// A negative id, an unreadable table entry or a pointer outside the stream heap all count as not
// playing, so they do not hold back the release.
bool StillPlaying(const uint8_t* base, int32_t id) {
  if (id < 0) return false;
  // The table holds 32-bit guest pointers: id 3 is at 0x83A348F8 + 12.
  const uint32_t entry = kStreamTable + 4 * static_cast<uint32_t>(id);
  const uint32_t stream = TryLoadGuest(base, entry).value_or(0);
  if (stream < kStreamHeapBegin || stream >= kStreamHeapEnd) return false;
  const std::optional<uint32_t> played = TryLoadGuest(base, stream + kPlayedOffset);
  const std::optional<uint32_t> length = TryLoadGuest(base, stream + kLengthOffset);
  // A length of 0 counts as still playing. Otherwise a stream is done once played reaches length,
  // as at 400 of 400.
  return played && length && (*length == 0 || *length > *played);
}

void ForceRelease(PPCContext& ctx, uint8_t* base, PPCFunc* release) {
  constexpr size_t kRegisterBytes = 2640;  // The rest is thread state, which the call may advance.
  static_assert(kRegisterBytes <= sizeof(PPCContext));
  const PPCContext saved = ctx;
  // r3 to r5 carry the first three arguments of a PowerPC call.
  ctx.r3.u64 = kAudioManager;
  ctx.r4.u64 = 1;
  ctx.r5.u64 = 10;
  release(ctx, base);
  std::memcpy(&ctx, &saved, kRegisterBytes);
}

}  // namespace

void UnstickCutsceneAudio(PPCContext& ctx, uint8_t* base, PPCFunc* release) {
  if (LoadBig<uint32_t>(base + kCutsceneState) != kStateAwaitingRelease) return;
  if (base[kReleasePending] == 0) return;
  const auto first = LoadBig<int32_t>(base + kFirstStreamId);
  const auto second = LoadBig<int32_t>(base + kSecondStreamId);
  // One stream that still plays is enough to leave the game alone.
  if (StillPlaying(base, first) || StillPlaying(base, second)) return;

  SARN_LOG_WARN("[cuts] stream(s) {} {} finished but never released: forcing audio release", first,
                second);
  ForceRelease(ctx, base, release);
}

}  // namespace sarn
