// Grey frames, and a white one.
#include "standin/game/engine/canvas.h"
#include "standin/game/engine/game.h"

namespace game {

GAME_SCENE(flicker) {
  Canvas canvas(game.d3d());
  const uint32_t white_frame = game.Parameter("at", 60);
  const uint32_t period = game.Parameter("every", UINT32_MAX);

  while (game.NextFrame()) {
    // With `at` 60 and `every` 100, frames 60, 160 and 260 are white; a period of 60 or less gives
    // none.
    const bool white = period != 0 && game.frame() % period == white_frame;
    canvas.Fill(kScreen, white ? kWhite : kGrey);
  }
}

}  // namespace game
