// Just enough arithmetic for a 3D view, without a C library. Space is left-handed with Y up.
#pragma once

#include <stdint.h>

namespace game {

inline constexpr float kTurn = 6.2831853f;

constexpr float Abs(float x) { return x < 0 ? -x : x; }
constexpr float Clamp(float x, float low, float high) {
  return x < low ? low : x > high ? high : x;
}
constexpr float Mix(float from, float to, float share) { return from + (to - from) * share; }
constexpr float Smooth(float x) { return x * x * (3 - 2 * x); }
// The cast rounds towards zero, so negative fractions need one less: -1.5 becomes -1, then -2. `x`
// must fit an int32_t.
constexpr int32_t Floor(float x) {
  const auto whole = static_cast<int32_t>(x);
  return whole - (static_cast<float>(whole) > x);
}
constexpr float Fraction(float x) { return x - static_cast<float>(Floor(x)); }

// Folds the angle into a quarter turn either side of zero, where the series up to the ninth power
// is accurate: 150 degrees gives `turns` = 0.667 and `x` = 0.083 turns, which is 30 degrees.
constexpr float Sin(float angle) {
  const float turns = Fraction(angle / kTurn + 0.25f);
  const float x = (0.25f - Abs(turns - 0.5f)) * kTurn, xx = x * x;
  return x * (1 - xx / 6 * (1 - xx / 20 * (1 - xx / 42 * (1 - xx / 72))));
}
constexpr float Cos(float angle) { return Sin(angle + kTurn / 4); }

// In [0, 1), the same for the same arguments.
constexpr float Random(uint32_t a, uint32_t b = 0) {
  uint32_t bits = a * 0x9E3779B1 ^ (b + 17) * 0x7FEB352D;
  bits = (bits ^ bits >> 15) * 0x846CA68B;
  bits = (bits ^ bits >> 13) * 0x2C1B3C6D;
  // Keeps 24 bits, which a float holds exactly; more could round up to 1.
  return static_cast<float>(bits >> 8) / 0x1000000;
}

// Smooth noise in [0, 1) that repeats every `period`, a power of two.
constexpr float Noise(float x, float y, uint32_t period, uint32_t seed) {
  // A negative column wraps correctly only because `period` divides 2^32: with period 8, column -1
  // becomes 7. Each seed takes its own run of columns, 8 to 15 for seed 1.
  const auto corner = [&](int32_t right, int32_t down) {
    return Random(static_cast<uint32_t>(Floor(x) + right) % period + seed * period,
                  static_cast<uint32_t>(Floor(y) + down) % period);
  };
  // Smooth() is level at 0 and 1, so the slope does not jump between cells.
  const float across = Smooth(Fraction(x));
  return Mix(Mix(corner(0, 0), corner(1, 0), across), Mix(corner(0, 1), corner(1, 1), across),
             Smooth(Fraction(y)));
}

struct Vec3 {
  float x, y, z;

  constexpr Vec3 operator+(Vec3 other) const { return {x + other.x, y + other.y, z + other.z}; }
  constexpr Vec3 operator-(Vec3 other) const { return {x - other.x, y - other.y, z - other.z}; }
  constexpr Vec3 operator*(float factor) const { return {x * factor, y * factor, z * factor}; }
};

inline constexpr Vec3 kUp = {0, 1, 0};

constexpr float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Cross(kUp, forward) points right: +Y with +Z gives +X.
constexpr Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
constexpr Vec3 Mix(Vec3 from, Vec3 to, float share) { return from + (to - from) * share; }
inline float Length(Vec3 v) { return __builtin_sqrtf(Dot(v, v)); }
// `v` must not be zero: the division would make every component NaN.
inline Vec3 Normalize(Vec3 v) { return v * (1 / Length(v)); }

// The level unit vector `angle` clockwise from +Z, seen from above.
constexpr Vec3 Heading(float angle) { return {Sin(angle), 0, Cos(angle)}; }

}  // namespace game
