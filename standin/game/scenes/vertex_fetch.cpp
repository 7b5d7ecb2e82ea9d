// A vertex shader that fetches its own vertices: asked for the red quad, it draws the green one.
#include "standin/game/engine/canvas.h"
#include "standin/game/engine/game.h"
#include "standin/game/shaders.h"

namespace game {

GAME_SCENE(vertex_fetch) {
  Direct3D& d3d = game.d3d();
  Canvas canvas(d3d);
  const Buffer buffer = d3d.CreateVertexBuffer(2 * Canvas::kQuadBytes);
  VertexPacker out = d3d.Pack(buffer.data);
  Canvas::PackQuad(out, Square(200, 260, 200), kRed);
  Canvas::PackQuad(out, Square(880, 260, 200), kGreen);
  d3d.SetVertexShader(d3d.CreateShader(shaders::kFetchingVertex));

  while (game.NextFrame()) {
    d3d.Clear(kClearColor, kBlack);
    canvas.DrawQuads(buffer);
  }
}

}  // namespace game
