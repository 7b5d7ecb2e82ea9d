/*
 * Works out where the on-screen controls lie in pixels and which of them a point touches. Place()
 * converts an entry of kControls to a circle, and HitTest() measures against that same circle, so
 * a control reacts where it is placed. Sizes follow the screen's height alone, which keeps them
 * the same on wider screens.
 */
#include "native/menu/touch_layout.h"

#include <quor/input/input.h>

#include <algorithm>
#include <cmath>

namespace sarn::native::touch {
namespace {

namespace input = quor::input;
using enum Control::Kind;
using enum Control::Anchor;

// In screen heights.
constexpr float kEdgeMargin = 0.02f;
constexpr float kStickRadius = 0.14f;
// In control radii.
constexpr float kReach = 1.25f;

// std::clamp does not catch a NaN, since its comparisons are all false, so that case is tested
// first. Infinities end up at the nearer bound.
float Sanitize(double value, double fallback, double low, double high) {
  return static_cast<float>(std::isnan(value) ? fallback : std::clamp(value, low, high));
}

}  // namespace

const std::array<Control, 17> kControls = {{
    {"A", kButton, input::kA, kRight, 0.36f, 0.86f, 0.075f},
    {"B", kButton, input::kB, kRight, 0.22f, 0.72f, 0.075f},
    {"X", kButton, input::kX, kRight, 0.50f, 0.72f, 0.075f},
    {"Y", kButton, input::kY, kRight, 0.36f, 0.58f, 0.075f},
    {"RB", kButton, input::kRightShoulder, kRight, 0.09f, 0.14f, 0.07f},
    {"RT", kRightTrigger, 0, kRight, 0.09f, 0.34f, 0.08f},
    {"R3", kButton, input::kRightThumb, kRight, 0.09f, 0.53f, 0.055f},
    {"LB", kButton, input::kLeftShoulder, kLeft, 0.09f, 0.14f, 0.07f},
    {"LT", kLeftTrigger, 0, kLeft, 0.09f, 0.34f, 0.08f},
    {"L3", kButton, input::kLeftThumb, kLeft, 0.09f, 0.53f, 0.055f},
    {"^", kButton, input::kDpadUp, kLeft, 0.36f, 0.12f, 0.05f},
    {"v", kButton, input::kDpadDown, kLeft, 0.36f, 0.32f, 0.05f},
    {"<", kButton, input::kDpadLeft, kLeft, 0.26f, 0.22f, 0.05f},
    {">", kButton, input::kDpadRight, kLeft, 0.46f, 0.22f, 0.05f},
    {"Back", kButton, input::kBack, kCenter, -0.13f, 0.06f, 0.05f},
    {"Start", kButton, input::kStart, kCenter, 0.13f, 0.06f, 0.05f},
    {"Menu", kMenu, 0, kCenter, 0, 0.06f, 0.05f},
}};

Layout::Layout(float width, float height, double scale, double inset)
    : width_(width),
      height_(height),
      scale_(Sanitize(scale, 1, 0.5, 2)),
      inset_(Sanitize(inset, 0, 0, 0.5)) {}

// On a 1920x1080 screen at scale 1 without inset, "A" gets x = 1920 - 0.36 * 1080 = 1531.2, y =
// 0.86 * 1080 = 928.8 and a radius of 81.
Circle Layout::Place(const Control& control) const {
  const float radius = control.radius * scale_;
  // Keeps a grown control on the screen: at scale 2 "Start" has a radius of 0.1, so its y moves
  // from 0.06 to 0.12.
  const float y = std::clamp(control.y, radius + kEdgeMargin, 1 - radius - kEdgeMargin);
  const float from_edge = height_ * (control.x * scale_ + inset_);
  const float x = control.anchor == kLeft    ? from_edge
                  : control.anchor == kRight ? width_ - from_edge
                                             : width_ / 2 + control.x * scale_ * height_;
  return {{x, y * height_}, radius * height_};
}

const Control* Layout::HitTest(Point point) const {
  // Spacing in y does not grow with the scale, so large controls can overlap; the earlier entry
  // then wins.
  for (const Control& control : kControls) {
    const auto [center, radius] = Place(control);
    if (std::hypot(point.x - center.x, point.y - center.y) <= kReach * radius) return &control;
  }
  return nullptr;
}

float Layout::StickRadius() const { return kStickRadius * scale_ * height_; }

Point Layout::StickDeflection(Point origin, Point finger) const {
  const Point offset{finger.x - origin.x, finger.y - origin.y};
  // Dividing by at least the radius keeps short pushes proportional and caps long ones at length
  // 1. With a radius of 100, (30, 40) gives (0.3, 0.4) and (300, 400) gives (0.6, 0.8).
  const float unit = std::max(std::hypot(offset.x, offset.y), StickRadius());
  return {offset.x / unit, offset.y / unit};
}

}  // namespace sarn::native::touch
