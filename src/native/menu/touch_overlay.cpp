/*
 * Paints the controls and held sticks as translucent white circles in an ImGui draw list.
 * Positions come from the Layout and the pressed state from a HeldControls snapshot, so nothing is
 * kept between frames. A current ImGui context is needed, because the labels use its font.
 */
#include "native/menu/touch_overlay.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>

namespace sarn::native::touch {
namespace {

constexpr ImU32 White(uint32_t alpha) { return IM_COL32(255, 255, 255, alpha); }
constexpr ImU32 kPressedFill = White(110);
constexpr ImU32 kIdleFill = White(40);
constexpr ImU32 kOutline = White(120);
constexpr ImU32 kLabel = White(200);

constexpr int kSegments = 32;
constexpr int kStickSegments = 48;
constexpr float kOutlineThickness = 2;
// In radii.
constexpr float kLabelSize = 0.8f;
constexpr float kKnobSize = 0.4f;

void PaintControl(ImDrawList& list, const Circle& circle, const char* label, bool pressed) {
  const ImVec2 center(circle.center.x, circle.center.y);
  list.AddCircleFilled(center, circle.radius, pressed ? kPressedFill : kIdleFill, kSegments);
  list.AddCircle(center, circle.radius, kOutline, kSegments, kOutlineThickness);
  ImFont* font = ImGui::GetFont();
  const float size = kLabelSize * circle.radius;
  // AddText() places text by its upper left corner, so the size is measured first and half of it
  // taken off the centre. FLT_MAX and 0 leave the text unwrapped.
  const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0, label);
  list.AddText(font, size, {center.x - extent.x / 2, center.y - extent.y / 2}, kLabel, label);
}

void PaintStick(ImDrawList& list, const Layout& layout, const HeldStick& stick) {
  const float radius = layout.StickRadius();
  const ImVec2 origin(stick.origin.x, stick.origin.y);
  list.AddCircle(origin, radius, kOutline, kStickSegments, kOutlineThickness);
  // The deflection is capped at 1, so the knob's centre stops at the ring however far the finger
  // strays.
  const Point deflection = layout.StickDeflection(stick.origin, stick.finger);
  list.AddCircleFilled({origin.x + deflection.x * radius, origin.y + deflection.y * radius},
                       kKnobSize * radius, kPressedFill, kSegments);
}

}  // namespace

void PaintOverlay(ImDrawList& list, const Layout& layout, const HeldControls& held,
                  bool menu_open) {
  // Taken by reference, since held controls are matched by address and a copy would never be
  // found.
  for (const Control& control : kControls) {
    if (menu_open && control.kind != Control::Kind::kMenu) continue;
    PaintControl(list, layout.Place(control), control.label,
                 std::ranges::count(held.pressed, &control) != 0);
  }
  if (held.left_stick) PaintStick(list, layout, *held.left_stick);
  if (held.right_stick) PaintStick(list, layout, *held.right_stick);
}

}  // namespace sarn::native::touch
