// A cutscene that waits for ever after its audio has finished, unless the host releases it.
#include "standin/game/engine/canvas.h"
#include "standin/game/engine/functions.h"
#include "standin/game/engine/game.h"

namespace game {
namespace {

constexpr uint32_t kStreamId = 3;
constexpr uint32_t kNoStream = 0xFFFFFFFF;
constexpr uint32_t kWildStream = 0x02000000;  // Its table entry lies in unmapped memory.

// Returns the stream object.
uint32_t StartCutscene(Game& game) {
  using namespace cutscene_word;
  const Guest guest = game.guest();
  const uint32_t stream = guest.AllocatePhysical(kStreamLength + 4, quor::guest::kWindowC);
  guest.Store(stream + kStreamLength, game.Parameter("length", 10));
  guest.Store(kStreamTable + 4 * kStreamId, stream);
  guest.Store(kFirstStream, kStreamId);
  guest.Store(kSecondStream, game.Parameter("wild", 0) ? kWildStream : kNoStream);
  guest.Store(kState, kAwaitingRelease);
  *guest.At(kHasAudio) = 1;
  return stream;
}

// True when the update ran with the caller's registers.
bool Update(Guest guest) {
  constexpr uint32_t kCaller = 0x82010200;
  guest.ctx().lr = guest.ctx().r12.u64 = kCaller;
  return guest.Call(sub_824DC130, 100, 20, 3) == 123 && guest.ctx().lr == kCaller &&
         guest.ctx().r12.u64 == kCaller;
}

}  // namespace

GAME_SCENE(cutscene) {
  const Guest guest = game.guest();
  const uint32_t stream = StartCutscene(game);
  bool over = false;

  while (game.NextFrame()) {
    if (!over) {
      guest.Store(stream + cutscene_word::kStreamPlayed, game.frame());
      const char* registers = Update(guest) ? "kept" : "lost";
      over = guest.Load(cutscene_word::kState) == cutscene_word::kOver;
      if (over) game.Report("cutscene released frame=", game.frame(), " registers=", registers);
    }
    game.d3d().Clear(kClearColor, over ? kGreen : kBlue);
  }
}

}  // namespace game
