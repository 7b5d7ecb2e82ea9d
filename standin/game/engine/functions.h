// The game's guest functions outside Direct3D that the host overrides, and the static data that
// the overrides know.
#pragma once

#include "standin/game/guest.h"

GAME_IMPORT(827B5878);  // LimitFrameRate()
GAME_IMPORT(824DC130);  // UpdateCutscene(any, any, any) -> the sum of its arguments
GAME_IMPORT(837972B8);  // WaitForObject(handle, milliseconds) -> WaitResult
GAME_IMPORT(8378F5D0);  // Sleep(microseconds) -> WaitResult
GAME_IMPORT(83216200);  // WaitForSemaphore(handle) -> WaitResult
GAME_IMPORT(83216298);  // ReleaseSemaphore(handle)

// These do nothing; the host only watches them.
GAME_IMPORT(831CD850);  // RunPass()
GAME_IMPORT(831B83A0);  // SubmitJob()
GAME_IMPORT(831B83F0);  // WaitForJob()
GAME_IMPORT(837F0448);  // BeginScene(device)
GAME_IMPORT(8383FFC8);  // EndScene(device)

namespace game {

namespace limiter_word {
inline constexpr uint32_t kBlanksPerFrame = 0x8391D9D4;  // Of 60 a second; 0 does not wait.
inline constexpr uint32_t kAudioUnsynced = 0x83D0D4CD;   // A byte.
inline constexpr uint32_t kLastFrameTicks = 0x8391D9D8;
}  // namespace limiter_word

namespace cutscene_word {
inline constexpr uint32_t kPlayer = 0x83A320F8;
inline constexpr uint32_t kFirstStream = 0x83A334AC;
inline constexpr uint32_t kSecondStream = 0x83A334B0;
inline constexpr uint32_t kState = 0x83A334C4;
inline constexpr uint32_t kHasAudio = 0x83A334C8;  // A byte.
inline constexpr uint32_t kStreamTable = 0x83A348F8;
inline constexpr uint32_t kStreamPlayed = 0x7C;  // In a stream object.
inline constexpr uint32_t kStreamLength = 0x88;
inline constexpr uint32_t kAwaitingRelease = 5;  // Values of kState.
inline constexpr uint32_t kOver = 0;
}  // namespace cutscene_word

}  // namespace game
