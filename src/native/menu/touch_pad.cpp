/*
 * Records which finger holds what and turns a snapshot of that into a gamepad state. Down()
 * settles once whether a finger presses a control or steers a stick, and Move() changes only its
 * position. Held() copies the result under the mutex, so ToGamepad() needs no lock.
 */
#include "native/menu/touch_pad.h"

#include <algorithm>
#include <cmath>

namespace sarn::native::touch {
namespace {

constexpr uint8_t kTriggerPulled = 255;

int16_t ToAxis(float deflection) {
  // Scales to 32767 both ways, so -1 gives -32767 rather than the type's minimum.
  return static_cast<int16_t>(std::lround(std::clamp(deflection, -1.0f, 1.0f) * INT16_MAX));
}

void StoreStick(const std::optional<HeldStick>& stick, const Layout& layout, quor::be<int16_t>& x,
                quor::be<int16_t>& y) {
  if (!stick) return;
  const Point deflection = layout.StickDeflection(stick->origin, stick->finger);
  x = ToAxis(deflection.x);
  // Screen y grows downwards but the stick's axis upwards, so a finger pushed up gives a positive
  // value.
  y = ToAxis(-deflection.y);
}

}  // namespace

quor::input::X_INPUT_GAMEPAD ToGamepad(const HeldControls& held, const Layout& layout) {
  quor::input::X_INPUT_GAMEPAD pad{};
  for (const Control* control : held.pressed) {
    // Triggers have an empty button mask in kControls and change only their own field below.
    pad.buttons = pad.buttons | control->button;
    if (control->kind == Control::Kind::kLeftTrigger) pad.left_trigger = kTriggerPulled;
    if (control->kind == Control::Kind::kRightTrigger) pad.right_trigger = kTriggerPulled;
  }
  StoreStick(held.left_stick, layout, pad.thumb_lx, pad.thumb_ly);
  StoreStick(held.right_stick, layout, pad.thumb_rx, pad.thumb_ry);
  return pad;
}

void TouchPad::Down(uint64_t finger, Point point, const Layout& layout) {
  std::lock_guard lock(mutex_);
  // A finger that slides from "A" to "B" still holds "A". Origin and finger start equal, so a
  // stick begins centred.
  fingers_[finger] = {layout.HitTest(point), layout.OnLeftHalf(point), {point, point}};
  ++packet_number_;
}

void TouchPad::Move(uint64_t finger, Point point) {
  std::lock_guard lock(mutex_);
  if (const auto found = fingers_.find(finger); found != fingers_.end()) {
    found->second.stick.finger = point;
  }
  ++packet_number_;
}

void TouchPad::Up(uint64_t finger) {
  std::lock_guard lock(mutex_);
  fingers_.erase(finger);
  ++packet_number_;
}

void TouchPad::ReleaseAll() {
  std::lock_guard lock(mutex_);
  fingers_.clear();
}

HeldControls TouchPad::Held() const {
  std::lock_guard lock(mutex_);
  HeldControls held;
  // Each half has one stick; of two free fingers there, the one visited last counts.
  for (const auto& [id, finger] : fingers_) {
    if (finger.control) {
      held.pressed.push_back(finger.control);
    } else {
      (finger.on_left_half ? held.left_stick : held.right_stick) = finger.stick;
    }
  }
  return held;
}

uint32_t TouchPad::packet_number() const {
  std::lock_guard lock(mutex_);
  return packet_number_;
}

}  // namespace sarn::native::touch
