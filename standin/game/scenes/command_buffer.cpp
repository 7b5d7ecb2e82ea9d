// Records a square once, runs it twice in every frame, and wipes out the left half in between.
#include "standin/game/engine/canvas.h"
#include "standin/game/engine/game.h"

namespace game {

GAME_SCENE(command_buffer) {
  Direct3D& d3d = game.d3d();
  Canvas canvas(d3d);
  const CommandBuffer commands = d3d.CreateCommandBuffer();
  d3d.SetRenderState(Register::kBlendControl0, kBlendAdd);

  while (game.NextFrame()) {
    d3d.Clear(kClearColor, kBlack);
    if (game.frame() == 0) {
      d3d.BeginCommandBuffer(commands);
      canvas.Fill(Square(540, 260, 200), 0xFF004000);
      d3d.EndCommandBuffer(commands);
    }
    d3d.RunCommandBuffer(commands);
    const Rect left_half = {0, 0, kScreenWidth / 2, kScreenHeight};
    d3d.Clear(kClearColor, kBlack, 1, 0, &left_half, 1);
    d3d.RunCommandBuffer(commands);
  }
}

}  // namespace game
