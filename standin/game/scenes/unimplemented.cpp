// Reaches a function that was not recompiled, which ends the process.
#include "standin/game/engine/game.h"

namespace game {

GAME_SCENE(unimplemented) {
  while (game.NextFrame()) sarnfs_unimplemented("XamShowSyntheticUI");
}

}  // namespace game
