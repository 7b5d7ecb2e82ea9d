// Reuses a vertex buffer within a frame, as soon as the GPU fence allows.
#include "standin/game/engine/canvas.h"
#include "standin/game/engine/game.h"

namespace game {

GAME_SCENE(fence) {
  Direct3D& d3d = game.d3d();
  Canvas canvas(d3d);
  // More buffers than frames can be in flight: a host that reads one late always finds it red.
  constexpr uint32_t kBuffers = 8;
  Buffer buffers[kBuffers];
  for (Buffer& buffer : buffers) buffer = d3d.CreateVertexBuffer(Canvas::kQuadBytes);

  constexpr Rect kSquare = Square(200, 260, 200);
  while (game.NextFrame()) {
    const Buffer& buffer = buffers[game.frame() % kBuffers];
    d3d.Clear(kClearColor, kBlack);
    canvas.WriteQuad(buffer, kSquare, kGreen);
    canvas.Move(0, 0);
    canvas.DrawQuads(buffer);

    d3d.WaitForFence(d3d.InsertFence());

    canvas.WriteQuad(buffer, kSquare, kRed);
    canvas.Move(680, 0);
    canvas.DrawQuads(buffer);
  }
}

}  // namespace game
