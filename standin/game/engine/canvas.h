// Flat and textured rectangles in the pixels of the back buffer.
#pragma once

#include "standin/game/d3d/direct3d.h"

namespace game {

// Colours are 0xAARRGGBB.
inline constexpr uint32_t kBlack = 0xFF000000;
inline constexpr uint32_t kWhite = 0xFFFFFFFF;
inline constexpr uint32_t kGrey = 0xFF808080;
inline constexpr uint32_t kRed = 0xFFFF0000;
inline constexpr uint32_t kGreen = 0xFF00FF00;
inline constexpr uint32_t kBlue = 0xFF0000FF;
inline constexpr uint32_t kYellow = 0xFFFFFF00;
inline constexpr uint32_t kCyan = 0xFF00FFFF;
inline constexpr uint32_t kMagenta = 0xFFFF00FF;

inline constexpr Rect kScreen = {0, 0, kScreenWidth, kScreenHeight};

constexpr Rect Square(int32_t left, int32_t top, int32_t side) {
  return {left, top, left + side, top + side};
}

void PackColor(VertexPacker& out, uint32_t argb);

class Canvas {
 public:
  static constexpr uint32_t kVertexBytes = 20;
  static constexpr uint32_t kQuadBytes = 4 * kVertexBytes;
  static constexpr Vec4 kWholeTexture = {0, 0, 1, 1};

  // Leaves the canvas bound.
  explicit Canvas(Direct3D& d3d);

  // Binds the canvas's declaration, shaders and constants, for flat colours.
  void Bind();
  // Shifts what is drawn from now on, and gives it a depth.
  void Move(float x, float y, float depth = 0);
  // A null texture goes back to flat colours.
  void UseTexture(const Texture* texture);

  // Both are user-pointer draws.
  void Fill(Rect area, uint32_t argb);
  void Image(Rect area, const Texture& texture, uint32_t argb = kWhite);

  // Draws from a buffer that PackQuad() has filled.
  void DrawQuads(const Buffer& buffer, uint32_t first = 0, uint32_t count = 1);

  // Four vertices, clockwise from the top left. `uv` is left, top, right, bottom.
  static void PackQuad(VertexPacker& out, Rect area, uint32_t argb, Vec4 uv = kWholeTexture);
  static void PackVertex(VertexPacker& out, Point at, uint32_t argb, float u = 0, float v = 0);
  // Makes a quad the whole content of the buffer.
  void WriteQuad(const Buffer& buffer, Rect area, uint32_t argb) const;

 private:
  Direct3D& d3d_;
  Declaration declaration_;
  Shader vertex_shader_;
  Shader flat_shader_;
  Shader textured_shader_ = {};
};

}  // namespace game
