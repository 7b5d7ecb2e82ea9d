/*
 * Renders each frame in two passes over the same meshes, the first at half size with the world's
 * heights negated, the second on the back buffer. BeginPass sets the target, the view constants
 * and the culling that DrawSolids reads, so it has to come before a pass's draws. The first pass
 * must be resolved before DrawSea binds its texture. Meshes with a place in the world go through
 * DrawAt, which relies on Use having chosen the shaders.
 */
#include "standin/game/island/view.h"

#include "standin/game/island/terrain.h"
#include "standin/game/shaders.h"

namespace game::island {
namespace {

constexpr uint32_t kReflectionWidth = kScreenWidth / 2, kReflectionHeight = kScreenHeight / 2;
constexpr float kViewHeight = 0.40f;  // The tangent of half the field of view.
constexpr float kViewWidth = kViewHeight * kScreenWidth / kScreenHeight;
constexpr float kNearPlane = 1;

// Constants and fetch slots, as shaders.h describes them.
constexpr uint32_t kViewConstants = 0, kPlaceConstants = 4, kWorldConstants = 7, kGlowConstant = 12;
constexpr uint32_t kNoiseSlot = 0, kMapSlot = 1, kReflectionSlot = 2;

constexpr Vec4 With(Vec3 v, float w) { return {v.x, v.y, v.z, w}; }

}  // namespace

// Keeps references to both arguments, so they must outlive the view.
View::View(Direct3D& d3d, const Models& models)
    : d3d_(d3d),
      models_(models),
      declaration_(d3d.CreateDeclaration(kVertexElements)),
      solid_{d3d.CreateShader(shaders::kSolidVertex), d3d.CreateShader(shaders::kSolidPixel)},
      glow_{d3d.CreateShader(shaders::kGlowVertex), d3d.CreateShader(shaders::kFlatPixel)},
      sky_{d3d.CreateShader(shaders::kSkyVertex), d3d.CreateShader(shaders::kSkyPixel)},
      sea_{d3d.CreateShader(shaders::kSeaVertex), d3d.CreateShader(shaders::kSeaPixel)},
      reflection_color_(d3d.CreateSurface(kReflectionWidth, kReflectionHeight, 0x5A0)),
      reflection_depth_(
          d3d.CreateSurface(kReflectionWidth, kReflectionHeight, 0x660, SurfaceFormat::kDepth24)),
      reflection_(d3d.CreateTexture(
          {.width = kReflectionWidth, .height = kReflectionHeight, .filter = Filter::kLinear})) {}

void View::Draw(const Voyage& voyage, const Camera& camera) {
  d3d_.SetDeclaration(declaration_);
  d3d_.SetStreamSource(0, models_.vertices, 0, kVertexBytes);
  // DrawBeam leaves additive blending on at the end of a frame, so opaque blending is put back
  // here.
  d3d_.SetRenderState(Register::kBlendControl0, kBlendOpaque);
  d3d_.SetTexture(kNoiseSlot, models_.noise);
  d3d_.SetTexture(kMapSlot, models_.map);

  BeginPass(reflection_color_, reflection_depth_, camera, -1, voyage.seconds());
  DrawSolids(voyage);
  DrawSky();
  d3d_.Resolve(reflection_);

  BeginPass(d3d_.back_buffer(), d3d_.depth_buffer(), camera, 1, voyage.seconds());
  DrawSolids(voyage);
  DrawSea();
  DrawSky();
  DrawBeam(voyage.seconds());
}

void View::BeginPass(Surface color, Surface depth, const Camera& camera, float up, float seconds) {
  d3d_.SetRenderTarget(0, color);
  d3d_.SetDepthSurface(depth);
  d3d_.Clear(kClearColor | kClearDepth, 0xFFFFA875);
  // Mirroring turns every triangle's winding round, so the mirrored pass has to cull the opposite
  // side.
  back_face_culling_ = up > 0 ? kCullCounterClockwise : kCullClockwise;

  const Vec3 forward = Normalize(camera.target - camera.eye);
  const Vec3 right = Normalize(Cross(kUp, forward));
  const Vec3 above = Cross(forward, right);
  const auto row = [&](Vec3 axis, float offset = 0) {
    // Flips the point's height but not the camera's: with `up` at -1, a point at height 5 lands
    // where one at -5 would.
    return Vec4{axis.x, axis.y * up, axis.z, offset - Dot(axis, camera.eye)};
  };
  // The far plane is at infinity.
  const Vec4 view[] = {row(right * (1 / kViewWidth)), row(above * (1 / kViewHeight)),
                       row(forward, -kNearPlane), row(forward)};
  // The third row gives the distance ahead less 1 and the fourth the distance itself, so depth is
  // 1 - 1/distance: 0 at the near plane, 0.5 at 2, and nearing 1 far away.
  d3d_.SetConstants(ConstantBank::kVertex, kViewConstants, view, 4);

  const Vec4 world[] = {With(camera.eye, seconds), With(kToLight, 0), With(forward, 0),
                        With(right * kViewWidth, 0), With(above * kViewHeight, 0)};
  // These five fill constants 7 to 11; a sixth would land on the glow at 12.
  d3d_.SetConstants(ConstantBank::kVertex, kWorldConstants, world, 5);
  // Pixel shaders get the drawn sun in the constant where vertex shaders get the light.
  const Vec4 sky[] = {world[0], With(kToSun, 0)};
  d3d_.SetConstants(ConstantBank::kPixel, kWorldConstants, sky, 2);
}

void View::DrawSolids(const Voyage& voyage) {
  Use(solid_, kDepthTestAndWrite, back_face_culling_);
  DrawAt(models_.land, {}, 0);
  DrawAt(models_.boat, voyage.boat(), voyage.course(), 0.35f);
  for (uint32_t i = voyage.collected(); i < Voyage::kCrystals; ++i) {
    DrawAt(models_.crystal, voyage.Crystal(i), 1.5f * voyage.seconds(), 0.6f);
  }
}

void View::DrawSea() {
  Use(sea_, kDepthTestAndWrite);
  d3d_.SetTexture(kReflectionSlot, reflection_);
  d3d_.SetIndices(models_.sea_indices);
  // The sea's first vertex is the base, so its indices count from its own corners and not from the
  // start of the shared buffer.
  d3d_.DrawIndexed(Primitive::kStrip, static_cast<int32_t>(models_.sea.first), 0,
                   models_.sea.count);
  // Otherwise the texture would still be bound when the next frame resolves into it.
  d3d_.SetTexture(kReflectionSlot, {});
}

void View::DrawSky() {
  Use(sky_, kDepthTest);
  d3d_.Draw(Primitive::kTriangles, models_.sky.first, models_.sky.count);
}

void View::DrawBeam(float seconds) {
  // The beam adds to the finished picture, so it is drawn last.
  Use(glow_, kDepthTest);
  d3d_.SetRenderState(Register::kBlendControl0, kBlendAdd);
  DrawAt(models_.beam, Ground(kLighthouse) + kUp * kLampHeight, 2 + 0.5f * seconds);
}

void View::Use(Program program, uint32_t depth_control, uint32_t culling) {
  d3d_.SetVertexShader(program.vertex);
  d3d_.SetPixelShader(program.pixel);
  d3d_.SetRenderState(Register::kDepthControl, depth_control);
  d3d_.SetRenderState(Register::kModeControl, culling);
}

void View::DrawAt(Mesh mesh, Vec3 position, float yaw, float glow) {
  // The rows below turn the mesh about Y until its own +Z points along this heading.
  const Vec3 ahead = Heading(yaw);
  const Vec4 place[] = {
      {ahead.z, 0, ahead.x, position.x}, {0, 1, 0, position.y}, {-ahead.x, 0, ahead.z, position.z}};
  // Set even when 0, since constants persist: the upright land would otherwise keep the 0.6 of the
  // mirrored crystals.
  d3d_.SetConstant(ConstantBank::kVertex, kGlowConstant, {glow, glow, glow, 0});
  d3d_.SetInlineConstants(ConstantBank::kVertex, kPlaceConstants, place, 3);
  d3d_.Draw(Primitive::kTriangles, mesh.first, mesh.count);
}

}  // namespace game::island
