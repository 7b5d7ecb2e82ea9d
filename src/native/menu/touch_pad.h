#pragma once

#include <quor/input/input.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "native/menu/touch_layout.h"

namespace sarn::native::touch {

struct HeldStick {
  Point origin;
  Point finger;
};

struct HeldControls {
  std::vector<const Control*> pressed;
  std::optional<HeldStick> left_stick;
  std::optional<HeldStick> right_stick;
};

// What the game sees while these controls are held.
quor::input::X_INPUT_GAMEPAD ToGamepad(const HeldControls& held, const Layout& layout);

// The fingers on the screen. A finger holds the control that it came down on, wherever it goes;
// one that came down elsewhere is the virtual stick of that half of the screen. Any thread.
class TouchPad {
 public:
  void Down(uint64_t finger, Point point, const Layout& layout);
  void Move(uint64_t finger, Point point);
  void Up(uint64_t finger);
  void ReleaseAll();

  HeldControls Held() const;
  // Counts the finger events, so that the game can tell a new state from an old one.
  uint32_t packet_number() const;

 private:
  struct Finger {
    const Control* control;  // Null for a stick.
    bool on_left_half;
    HeldStick stick;
  };

  mutable std::mutex mutex_;
  std::map<uint64_t, Finger> fingers_;
  uint32_t packet_number_ = 0;
};

}  // namespace sarn::native::touch
