// A test card that never changes: one cell for each of the main ways to draw.
#include "standin/game/engine/canvas.h"
#include "standin/game/engine/game.h"

namespace game {
namespace {

constexpr uint32_t kBackground = 0xFF203040;

constexpr Rect Cell(int32_t column, int32_t row) {
  // Columns are 48 apart and rows 80, so Cell(4, 1) starts at (1024, 400).
  return Square(64 + 240 * column, 128 + 272 * row, 192);
}
constexpr Rect LeftHalf(Rect area) {
  return {area.left, area.top, (area.left + area.right) / 2, area.bottom};
}

// Red and green above blue and white.
template <typename Block>
Texture MakeQuadrants(Direct3D& d3d, const TextureDesc& desc, Block block_of) {
  const Texture texture = d3d.CreateTexture(desc);
  // Counted in blocks, so one rule serves both formats: 64 plain texels and 256 DXT1 texels are
  // both 64 blocks across, and half is 32. It also divides y, so the texture must be square.
  const uint32_t half = TextureTiler(desc).BlocksAcross(0) / 2;
  d3d.Fill(texture, 0, [&](uint32_t x, uint32_t y, uint32_t) {
    const uint32_t quadrant = y / half * 2 + x / half;
    // Quadrants 0, 1 and 2 each light their own channel, and quadrant 3 lights all three for
    // white.
    const auto channel = [&](uint32_t own) { return quadrant == own || quadrant == 3 ? 255u : 0u; };
    return block_of(channel(0), channel(1), channel(2));
  });
  return texture;
}

// Resources are made once and drawn again in each frame. Blending and depth testing are put back
// after use, because the next frame's first draws rely on the plain settings.
class TestCard {
 public:
  explicit TestCard(Direct3D& d3d)
      : d3d_(d3d),
        canvas_(d3d),
        vertices_(d3d.CreateVertexBuffer(2 * Canvas::kQuadBytes)),
        indices_(d3d.CreateIndexBuffer(12)),
        plain_(MakeQuadrants(d3d, {.width = 64, .height = 64},
                             [](auto... rgb) { return Texel8888(rgb...); })),
        compressed_(MakeQuadrants(
            d3d,
            {.format = TextureFormat::kDxt1, .width = 256, .height = 256, .endian = Endian::k8In16},
            [](auto... rgb) { return Dxt1Block(DxtColor(rgb...), 0, 0); })),
        copy_(d3d.CreateTexture({.width = 192, .height = 192})) {
    VertexPacker out = d3d.Pack(vertices_.data);
    Canvas::PackQuad(out, Cell(0, 0), kRed);
    Canvas::PackQuad(out, Cell(1, 0), kGreen);
    PackIndices(indices_.data);
  }

  void Draw() {
    d3d_.Clear(kClearColor | kClearDepth, kBackground);
    DrawPrimitives();
    canvas_.Image(Cell(0, 1), plain_);
    canvas_.Image(Cell(1, 1), compressed_);
    // Copies the screen, so the plain image must already be in Cell(0, 1).
    DrawCopy(Cell(0, 1), Cell(2, 1));
    DrawBlended(Cell(3, 1));
    DrawOccluded(Cell(4, 1));
  }

 private:
  void PackIndices(uint32_t address) {
    // Two triangles share the diagonal from 0 to 2; the six 16-bit indices fill the buffer's 12
    // bytes.
    d3d_.Pack(address).Index16(0).Index16(1).Index16(2).Index16(0).Index16(2).Index16(3);
  }

  void DrawPrimitives() {
    canvas_.DrawQuads(vertices_);

    d3d_.SetIndices(indices_);
    // Base vertex 4 makes indices 0 to 3 reach vertices 4 to 7, the green quad.
    d3d_.DrawIndexed(Primitive::kTriangles, 4, 0, 6);

    const UserData data = d3d_.BeginIndexedVertices(Primitive::kTriangles, 0, 4, 6,
                                                    IndexFormat::k16, Canvas::kVertexBytes);
    VertexPacker quad = d3d_.Pack(data.vertices);
    Canvas::PackQuad(quad, Cell(2, 0), kBlue);
    PackIndices(data.indices);

    const Rect area = Cell(3, 0);
    // A rectangle takes three corners, and the fourth, bottom right, follows from them.
    VertexPacker rect = d3d_.Pack(d3d_.BeginVertices(Primitive::kRects, 3, Canvas::kVertexBytes));
    Canvas::PackVertex(rect, {area.left, area.top}, kYellow);
    Canvas::PackVertex(rect, {area.right, area.top}, kYellow);
    Canvas::PackVertex(rect, {area.left, area.bottom}, kYellow);
    d3d_.EndVertices();

    // The shift is 1024 - 64 = 960, so the fill of Cell(0, 0) below shows up in Cell(4, 0).
    const Vec4 four_cells_right = {static_cast<float>(Cell(4, 0).left - Cell(0, 0).left), 0, 0, 0};
    d3d_.SetInlineConstants(ConstantBank::kVertex, 1, &four_cells_right, 1);
    canvas_.Fill(Cell(0, 0), kCyan);
    // Clears the shift, or the images that follow would move too.
    canvas_.Move(0, 0);
  }

  void DrawCopy(Rect from, Rect to) {
    const Point origin = {0, 0};
    d3d_.Resolve(copy_, {.source = &from, .destination = &origin});
    canvas_.Image(to, copy_);
  }

  void DrawBlended(Rect area) {
    canvas_.Fill(area, kBlue);
    d3d_.SetRenderState(Register::kBlendControl0, kBlendAlpha);
    // Alpha 0x33 is a fifth, so red over the blue comes to about (51, 0, 204).
    canvas_.Fill(LeftHalf(area), 0x33FF0000);
    d3d_.SetRenderState(Register::kBlendControl0, kBlendOpaque);
  }

  void DrawOccluded(Rect area) {
    d3d_.SetRenderState(Register::kDepthControl, kDepthTestAndWrite);
    canvas_.Move(0, 0, 0.25f);
    canvas_.Fill(LeftHalf(area), kMagenta);
    canvas_.Move(0, 0, 0.75f);
    // White covers the whole cell but lies behind the magenta at 0.25, so it shows in the right
    // half alone. Drawing it first would hide nothing and test nothing.
    canvas_.Fill(area, kWhite);
    d3d_.SetRenderState(Register::kDepthControl, kDepthOff);
  }

  Direct3D& d3d_;
  Canvas canvas_;
  Buffer vertices_;
  Buffer indices_;
  Texture plain_;
  Texture compressed_;
  Texture copy_;
};

}  // namespace

GAME_SCENE(still) {
  TestCard card(game.d3d());
  while (game.NextFrame()) card.Draw();
}

}  // namespace game
