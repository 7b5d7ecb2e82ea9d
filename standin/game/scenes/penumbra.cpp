// The pixel shader that has a "_tiles2" variant: red by itself, yellow through the variant.
#include "standin/game/engine/canvas.h"
#include "standin/game/engine/game.h"
#include "standin/game/shaders.h"

namespace game {

GAME_SCENE(penumbra) {
  Direct3D& d3d = game.d3d();
  Canvas canvas(d3d);
  d3d.SetPixelShader(d3d.CreateShader(guest_shader::kPenumbraShader));
  d3d.SetConstant(ConstantBank::kPixel, 0, {1, 0, 0, 1});
  d3d.SetConstant(ConstantBank::kPixel, 255, {1, 0, 0, 0});

  while (game.NextFrame()) {
    d3d.Clear(kClearColor, kBlack);
    canvas.Fill(Square(540, 260, 200), kWhite);
  }
}

}  // namespace game
