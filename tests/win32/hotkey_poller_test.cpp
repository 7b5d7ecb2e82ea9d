#include "win32/hotkey_poller.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/support/null_window_input.h"

namespace sarn::platform {
namespace {

struct Hotkeys final : test::NullWindowInput {
  void OnHotkey(Hotkey key) override { pressed += std::to_string(static_cast<int>(key)); }

  std::string pressed;
};

TEST(HotkeyPoller, ActsOncePerPressAndNotWhileAnotherProgramIsInFront) {
  bool in_front = false;
  std::set<int> held;
  HotkeyPoller poller(
      {.in_front = [&] { return in_front; }, .held = [&](int key) { return held.contains(key); }});
  Hotkeys input;
  const auto poll = [&](bool front, std::set<int> keys) {
    in_front = front;
    held = std::move(keys);
    poller.Poll(input);
    return std::exchange(input.pressed, "");
  };
  EXPECT_EQ(poll(false, {VK_F9}), "");
  EXPECT_EQ(poll(false, {VK_F8, VK_F9, VK_F10, VK_F11}), "");
  EXPECT_EQ(poll(true, {VK_F9}), "1") << "still held when the process comes to the front";
  EXPECT_EQ(poll(true, {VK_F9}), "");
  EXPECT_EQ(poll(true, {VK_F9, VK_F8}), "0");
  EXPECT_EQ(poll(true, {}), "");
  EXPECT_EQ(poll(true, {VK_F11, VK_F10, VK_F9, VK_F8}), "0123");
  EXPECT_EQ(poll(false, {VK_F11, VK_F10, VK_F9, VK_F8}), "");
  EXPECT_EQ(poll(true, {VK_F10, 'M'}), "2");
}

}  // namespace
}  // namespace sarn::platform
