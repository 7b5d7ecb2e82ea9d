// The island's meshes and textures, all computed at start-up.
#pragma once

#include "standin/game/d3d/direct3d.h"
#include "standin/game/engine/math.h"

namespace game::island {

inline constexpr uint32_t kVertexBytes = 20;
inline constexpr VertexElement kVertexElements[] = {
    {0, 0, VertexType::kFloat3, VertexUsage::kPosition},
    {0, 12, VertexType::kDec3N, VertexUsage::kNormal},
    {0, 16, VertexType::kColor, VertexUsage::kColor},
};

inline constexpr float kLampHeight = 7.1f;  // Above the lighthouse's foot.

// A run of triangles in the one vertex buffer.
struct Mesh {
  uint32_t first, count;
};

struct Models {
  Buffer vertices;
  Mesh land;  // With its trees and buildings.
  Mesh boat;
  Mesh crystal;
  Mesh beam;
  Mesh sky;  // In clip space.
  Mesh sea;  // Its four corners only, for `sea_indices`.
  Buffer sea_indices;
  Texture noise;  // Red is cloudy; green and blue are finer.
  Texture map;    // The land's colour; alpha is 0.5 at the water line.
};

Models BuildModels(Direct3D& d3d);

}  // namespace game::island
