// Crashes by reading guest address 0.
#include "standin/game/engine/game.h"

namespace game {

GAME_SCENE(null_read) {
  while (game.NextFrame()) {
    if (game.frame() == game.Parameter("at", 0)) game.Report("read ", game.guest().LoadShared(0));
  }
}

}  // namespace game
