#pragma once

#include <array>
#include <cstdint>

namespace sarn::native::touch {

// In pixels; y = 0 is the top of the screen.
struct Point {
  float x = 0;
  float y = 0;
};

struct Circle {
  Point center;
  float radius = 0;
};

struct Control {
  enum class Kind { kButton, kLeftTrigger, kRightTrigger, kMenu };
  enum class Anchor { kLeft, kRight, kCenter };

  const char* label;
  Kind kind;
  uint16_t button;
  Anchor anchor;
  // In screen heights. `x` runs inwards from the anchor's edge, or to the right from the centre.
  float x;
  float y;
  float radius;
};

// In the order of drawing and of the hit test.
extern const std::array<Control, 17> kControls;

// Where the on-screen gamepad's controls lie on one screen.
class Layout {
 public:
  // `scale` and `inset` are clamped to their ranges; one that is not a number takes its default.
  Layout(float width, float height, double scale, double inset);

  Point FromNormalized(float x, float y) const { return {x * width_, y * height_}; }
  bool OnLeftHalf(Point point) const { return point.x < width_ / 2; }

  Circle Place(const Control& control) const;
  // Null when the point is near no control. A control reaches a little beyond its drawn circle.
  const Control* HitTest(Point point) const;

  float StickRadius() const;
  // How far a finger has pushed a virtual stick, in stick radii and at most 1 in length.
  Point StickDeflection(Point origin, Point finger) const;

 private:
  float width_;
  float height_;
  float scale_;
  float inset_;
};

}  // namespace sarn::native::touch
