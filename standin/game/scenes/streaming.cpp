// Replaces a texture, a vertex buffer and a pixel shader in every frame.
#include "standin/game/engine/canvas.h"
#include "standin/game/engine/game.h"

namespace game {
namespace {

constexpr uint32_t kTiles = 16;

// One tile's resources. Its colour names the frame that made it.
struct Tile {
  Texture texture;
  Buffer vertices;
  Shader shader;
};

class Streamer {
 public:
  explicit Streamer(Game& game)
      : d3d_(game.d3d()),
        canvas_(d3d_),
        side_(game.Parameter("size", 256)),
        shader_count_(game.Parameter("shaders", 8)) {}

  void Replace(uint32_t frame) {
    Tile& tile = tiles_[frame % kTiles];
    // The game runs only a few frames ahead of the GPU, so what left the screen a round ago is
    // idle.
    Tile& retired = retired_[frame % kTiles];
    if (retired.shader.object != 0) {
      d3d_.Release(retired.texture);
      d3d_.Release(retired.vertices);
      d3d_.Release(retired.shader);
    }
    retired = tile;
    tile = {MakeTexture(frame), MakeVertices(frame), MakeShader(frame)};
  }

  void Draw() {
    d3d_.Clear(kClearColor, kBlack);
    for (const Tile& tile : tiles_) {
      if (tile.shader.object == 0) continue;
      d3d_.SetTexture(0, tile.texture);
      d3d_.SetPixelShader(tile.shader);
      canvas_.DrawQuads(tile.vertices);
    }
  }

 private:
  // The allocator hands out the same memory again, so the size varies to make the host meet ever
  // new textures and buffers.
  Texture MakeTexture(uint32_t frame) {
    const Texture texture = d3d_.CreateTexture({.width = side_ - frame % 31, .height = side_});
    const uint32_t texel = Texel8888(frame % 256, frame / 256 % 256, 255);
    d3d_.Fill(texture, 0, [=](auto...) { return texel; });
    return texture;
  }

  Buffer MakeVertices(uint32_t frame) {
    const Buffer buffer = d3d_.CreateVertexBuffer((1 + frame % 997) * Canvas::kQuadBytes);
    const auto place = static_cast<int32_t>(frame % kTiles);
    canvas_.WriteQuad(buffer, Square(16 + place % 8 * 158, 210 + place / 8 * 158, 142), kWhite);
    return buffer;
  }

  Shader MakeShader(uint32_t frame) {
    const Text source("r0.x = ", shader_count_ ? frame % shader_count_ : frame,
                      ".0;\noC0 = tfetch2D(0, iTexCoord0.xy) * iColor0;");
    return d3d_.CreateShader({guest_shader::Stage::kPixel, source.c_str()});
  }

  Direct3D& d3d_;
  Canvas canvas_;
  uint32_t side_;
  uint32_t shader_count_;
  Tile tiles_[kTiles] = {};
  Tile retired_[kTiles] = {};
};

}  // namespace

GAME_SCENE(streaming) {
  Streamer streamer(game);
  const uint32_t last_frame = game.Parameter("until", UINT32_MAX);
  while (game.NextFrame()) {
    if (game.frame() < last_frame) streamer.Replace(game.frame());
    streamer.Draw();
  }
}

}  // namespace game
