// Calls two probed functions once a frame with known callers and arguments.
#include "standin/game/engine/game.h"
#include "standin/game/shaders.h"

GAME_IMPORT(837F0270);
GAME_IMPORT(83800000);

namespace game {

GAME_SCENE(probes) {
  constexpr uint32_t kFirstCaller = 0x82020000;
  constexpr uint32_t kUnmapped = 0x90000000;
  const Guest guest = game.guest();
  const uint32_t container = game.d3d().CreateShader(shaders::kFlatPixel).container;

  while (game.NextFrame()) {
    guest.ctx().lr = kFirstCaller;
    guest.ctx().f1.f64 = 0.5;
    guest.Call(sub_837F0270, 1, container, kUnmapped, 4, 5, 6);

    guest.ctx().lr = kFirstCaller + 0x10 * (1 + game.frame() % 5);
    guest.Call(sub_83800000, 0, 0, 0, 0, 0, 0);
  }
}

}  // namespace game
