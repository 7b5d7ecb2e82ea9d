// Many draws a frame from one buffer, with a fence after every few.
#include "standin/game/engine/canvas.h"
#include "standin/game/engine/game.h"

namespace game {

GAME_SCENE(fenced_draws) {
  Direct3D& d3d = game.d3d();
  Canvas canvas(d3d);
  const uint32_t draws = game.Parameter("draws", 500);
  const uint32_t draws_per_fence = game.Parameter("draws_per_fence", 50);
  const Buffer buffer = d3d.CreateVertexBuffer(Canvas::kQuadBytes);
  canvas.WriteQuad(buffer, Square(0, 0, 12), kGreen);

  while (game.NextFrame()) {
    d3d.Clear(kClearColor, kBlack);
    for (uint32_t i = 0; i < draws; ++i) {
      canvas.Move(static_cast<float>(i % 80 * 16), static_cast<float>(i / 80 % 45 * 16));
      canvas.DrawQuads(buffer);
      if (draws_per_fence != 0 && (i + 1) % draws_per_fence == 0) d3d.InsertFence();
    }
  }
}

}  // namespace game
