/*
 * Draws rectangles given in pixels, each as a quad of four vertices in one shared layout. Bind()
 * sets the device state the draws rely on: declaration, shaders, texture 0 and vertex constants 0
 * and 1. Fill() and Image() pack vertices into space from BeginVertices(), while DrawQuads() reads
 * a buffer packed earlier. Code that changes this state for its own draws has to call Bind()
 * before the canvas draws again.
 */
#include "standin/game/engine/canvas.h"

#include "standin/game/shaders.h"

namespace game {
namespace {

// 8 + 8 + 4 bytes make kVertexBytes. PackVertex() writes the fields in this order, so the two must
// change together.
constexpr VertexElement kElements[] = {
    {0, 0, VertexType::kFloat2, VertexUsage::kPosition},
    {0, 8, VertexType::kFloat2, VertexUsage::kTexCoord},
    {0, 16, VertexType::kColor, VertexUsage::kColor},
};

constexpr float Channel(uint32_t argb, uint32_t shift) {
  return static_cast<float>(argb >> shift & 0xFF) / 255;
}

}  // namespace

void PackColor(VertexPacker& out, uint32_t argb) {
  out.Put(VertexType::kColor, Channel(argb, 16), Channel(argb, 8), Channel(argb, 0),
          Channel(argb, 24));
}

Canvas::Canvas(Direct3D& d3d)
    : d3d_(d3d),
      declaration_(d3d.CreateDeclaration(kElements)),
      vertex_shader_(d3d.CreateShader(shaders::kCanvasVertex)),
      flat_shader_(d3d.CreateShader(shaders::kFlatPixel)) {
  Bind();
}

void Canvas::Bind() {
  d3d_.SetDeclaration(declaration_);
  d3d_.SetVertexShader(vertex_shader_);
  // Scale, then offset: x * 2 / width - 1 and y * -2 / height + 1 take pixel (0, 0) to (-1, 1),
  // the top left.
  d3d_.SetConstant(ConstantBank::kVertex, 0, {2.0f / kScreenWidth, -2.0f / kScreenHeight, -1, 1});
  Move(0, 0);
  UseTexture(nullptr);
}

void Canvas::Move(float x, float y, float depth) {
  d3d_.SetConstant(ConstantBank::kVertex, 1, {x, y, depth, 0});
}

void Canvas::UseTexture(const Texture* texture) {
  // Made on first use, so that a scene has only the shaders it draws with.
  if (texture && textured_shader_.object == 0) {
    textured_shader_ = d3d_.CreateShader(shaders::kTexturedPixel);
  }
  d3d_.SetTexture(0, texture ? *texture : Texture{});
  d3d_.SetPixelShader(texture ? textured_shader_ : flat_shader_);
}

void Canvas::Fill(Rect area, uint32_t argb) {
  VertexPacker out = d3d_.Pack(d3d_.BeginVertices(Primitive::kQuads, 4, kVertexBytes));
  PackQuad(out, area, argb);
  d3d_.EndVertices();
}

// Ends with flat colours, even if a texture was in use before the call.
void Canvas::Image(Rect area, const Texture& texture, uint32_t argb) {
  UseTexture(&texture);
  Fill(area, argb);
  UseTexture(nullptr);
}

void Canvas::DrawQuads(const Buffer& buffer, uint32_t first, uint32_t count) {
  d3d_.SetStreamSource(0, buffer, 0, kVertexBytes);
  // Both arguments count quads: first 2 and count 3 draw vertices 8 to 19.
  d3d_.Draw(Primitive::kQuads, 4 * first, 4 * count);
}

void Canvas::PackQuad(VertexPacker& out, Rect area, uint32_t argb, Vec4 uv) {
  PackVertex(out, {area.left, area.top}, argb, uv.x, uv.y);
  PackVertex(out, {area.right, area.top}, argb, uv.z, uv.y);
  PackVertex(out, {area.right, area.bottom}, argb, uv.z, uv.w);
  PackVertex(out, {area.left, area.bottom}, argb, uv.x, uv.w);
}

void Canvas::PackVertex(VertexPacker& out, Point at, uint32_t argb, float u, float v) {
  out.Put(VertexType::kFloat2, static_cast<float>(at.x), static_cast<float>(at.y));
  out.Put(VertexType::kFloat2, u, v);
  PackColor(out, argb);
}

// Writes from the start of the buffer, which needs room for kQuadBytes.
void Canvas::WriteQuad(const Buffer& buffer, Rect area, uint32_t argb) const {
  VertexPacker out = d3d_.Pack(buffer.data);
  PackQuad(out, area, argb);
}

}  // namespace game
