/*
 * Works out the island's surface afresh on each call, from position alone, with the hill table
 * giving its shape. Sunlight steps towards the light and calls Ground at each step, so its shadows
 * follow a change to the hills. GroundColor stands apart and takes height and flatness as given.
 */
#include "standin/game/island/terrain.h"

namespace game::island {
namespace {

struct Hill {
  Vec3 centre;
  float radius, height;
};

constexpr float kSeaBed = -2.2f;
constexpr Hill kHills[] = {
    {{-2, 0, 0}, 27, 5.0f}, {{-5, 0, 5}, 12, 10.5f},   {{-14, 0, -1}, 9, 5.0f},
    {{4, 0, 7}, 8, 4.0f},   {kLighthouse, 7.5f, 4.6f}, {{-21, 0, -17}, 6, 4.0f},
    {{23, 0, 14}, 5, 4.2f},
};

}  // namespace

Vec3 Ground(Vec3 at) {
  at.y = 0;
  float rise = 0;
  for (const Hill& hill : kHills) {
    rise += hill.height * Smooth(Clamp(1 - Length(at - hill.centre) / hill.radius, 0, 1));
  }
  const float roughness =
      0.65f * Noise(at.x / 5, at.z / 5, 64, 1) + 0.35f * Noise(at.x / 2, at.z / 2, 64, 2);
  at.y = kSeaBed + rise * Mix(0.72f, 1.32f, roughness);
  return at;
}

Vec3 GroundColor(float height, float flatness) {
  constexpr Vec3 kSand = {0.92f, 0.80f, 0.58f}, kRock = {0.52f, 0.46f, 0.46f};
  constexpr Vec3 kMeadow = {0.46f, 0.66f, 0.24f}, kHeath = {0.26f, 0.48f, 0.24f};
  constexpr Vec3 kSnow = {0.98f, 0.98f, 1.0f};
  if (height > 10) return kSnow;
  if (height > 6.5f || flatness < 0.68f) return kRock;
  return height < 0.6f ? kSand : Mix(kMeadow, kHeath, height / 6.5f);
}

float Sunlight(Vec3 at) {
  float clearance = 1;
  for (float distance = 2; distance < 26; distance += 2) {
    const Vec3 sample = at + kToLight * distance;
    // The running value is the upper limit, so the lowest sample wins: 0.1 above the ground gives
    // 0.7, while 0.6 below gives 0, which no later step can raise.
    clearance = Clamp(sample.y - Ground(sample).y + 0.6f, 0, clearance);
  }
  return clearance;
}

}  // namespace game::island
