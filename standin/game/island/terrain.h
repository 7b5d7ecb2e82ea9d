// The island's shape and colours, as functions of position. The sea is at height 0.
#pragma once

#include "standin/game/engine/math.h"

namespace game::island {

inline constexpr float kHalfExtent = 32;  // Of the square that holds all the land.
inline constexpr Vec3 kToSun = {0.5713f, 0.0900f, 0.8158f};
// Higher and further round than the sun is drawn, or the island would be a silhouette.
inline constexpr Vec3 kToLight = {0.8800f, 0.4400f, -0.1789f};
inline constexpr Vec3 kLighthouse = {17.5f, 0, -5};

// The point of the ground above or below `at`.
Vec3 Ground(Vec3 at);
// `flatness` is the Y of the ground's normal.
Vec3 GroundColor(float height, float flatness);
// 0 in the shadow of the hills, 1 in the open.
float Sunlight(Vec3 at);

}  // namespace game::island
