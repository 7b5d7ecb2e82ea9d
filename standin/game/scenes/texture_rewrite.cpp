// A tiled screen-sized texture whose last rows the CPU rewrites in place.
#include "standin/game/engine/canvas.h"
#include "standin/game/engine/game.h"

namespace game {

GAME_SCENE(texture_rewrite) {
  Direct3D& d3d = game.d3d();
  Canvas canvas(d3d);
  const uint32_t rewrite_frame = game.Parameter("at", 30);
  const uint32_t first_row = kScreenHeight - game.Parameter("rows", 16);
  const Texture texture = d3d.CreateTexture({.width = kScreenWidth, .height = kScreenHeight});
  d3d.Fill(texture, 0, [](auto...) { return Texel8888(0, 0, 255); });

  while (game.NextFrame()) {
    if (game.frame() == rewrite_frame) {
      // Waits for the GPU to pass a fence inserted now, so that draws submitted earlier have
      // finished with the texels before the CPU overwrites them.
      d3d.WaitForFence(d3d.InsertFence());
      const auto yellow = [](auto...) { return Texel8888(255, 255, 0); };
      // Starts at first_row and leaves the blue rows above it alone; later frames go on drawing
      // this same texture object.
      d3d.Fill(texture, 0, yellow, first_row);
      game.Report("texture rewritten");
    }
    canvas.Image(kScreen, texture);
  }
}

}  // namespace game
