// Draws the island: first mirrored into a texture, then upright with the sea sampling that texture.
#pragma once

#include "standin/game/island/models.h"
#include "standin/game/island/voyage.h"

namespace game::island {

struct Camera {
  Vec3 eye, target;
};

class View {
 public:
  View(Direct3D& d3d, const Models& models);

  void Draw(const Voyage& voyage, const Camera& camera);

 private:
  struct Program {
    Shader vertex, pixel;
  };

  // `up` is 1, or -1 to mirror the world in the sea.
  void BeginPass(Surface color, Surface depth, const Camera& camera, float up, float seconds);
  void DrawSolids(const Voyage& voyage);
  void DrawSea();
  void DrawSky();
  void DrawBeam(float seconds);
  void Use(Program program, uint32_t depth_control, uint32_t culling = kCullNone);
  void DrawAt(Mesh mesh, Vec3 position, float yaw, float glow = 0);

  Direct3D& d3d_;
  const Models& models_;
  Declaration declaration_;
  Program solid_, glow_, sky_, sea_;
  Surface reflection_color_, reflection_depth_;
  Texture reflection_;
  uint32_t back_face_culling_ = kCullNone;
};

}  // namespace game::island
