/*
 * Feeds short sequences of SDL events to WindowEvents and compares what reaches the input
 * interface, written down as text by a recorder. The recorder also answers whether the menu is
 * open, so earlier events in a sequence change what later ones mean. Each sequence gets a new
 * recorder and a new WindowEvents, so no held button carries over.
 */
#include "android/window_events.h"

#include <gtest/gtest.h>

#include <vector>

namespace sarn::platform {
namespace {

struct InputLog final : WindowInput {
  void OnHotkey(Hotkey key) override { Note("hot", static_cast<int>(key)); }
  // Flips the flag before noting it, so MenuIsOpen gives the new state to the next event.
  void OnMenuToggle() override { Note((open = !open) ? "open" : "close"); }
  bool MenuIsOpen() override { return open; }
  void OnMenuKey(MenuKey key, bool down) override { Note(down ? "+" : "-", static_cast<int>(key)); }
  void OnMouseMove(float x, float) override { Note("at", static_cast<int>(x)); }
  void OnMouseButton(MouseButton button, bool down) override {
    Note(down ? "press" : "release", static_cast<int>(button));
  }
  void OnMouseWheel(float notches) override { Note("wheel", static_cast<int>(notches)); }
  void OnClose() override {}

  void Note(const std::string& what) { text += what + " "; }
  void Note(const std::string& what, int number) { Note(what + std::to_string(number)); }

  bool open = false;
  std::string text;
};

SDL_Event Key(SDL_Scancode code, bool down = true, bool repeat = false) {
  return {.key = {.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP,
                  .scancode = code,
                  .repeat = repeat}};
}

SDL_Event Pad(Uint8 button, bool down = true) {
  return {.gbutton = {.type = down ? SDL_EVENT_GAMEPAD_BUTTON_DOWN : SDL_EVENT_GAMEPAD_BUTTON_UP,
                      .button = button}};
}

TEST(WindowEvents, BecomeHotkeysAndMenuInput) {
  constexpr Uint8 kShoulder = SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER, kBack = SDL_GAMEPAD_BUTTON_BACK;
  constexpr Uint8 kSouth = SDL_GAMEPAD_BUTTON_SOUTH, kEast = SDL_GAMEPAD_BUTTON_EAST;
  // A repeated key neither fires a hotkey nor toggles the menu, but it does pass through as a menu
  // key. On the pad, Back opens the menu only while the shoulder is already held, and a second
  // Back without a release does nothing. East closes the menu on its press, so its release is
  // dropped. A click reports its position before the button.
  const std::pair<std::vector<SDL_Event>, const char*> cases[] = {
      {{Key(SDL_SCANCODE_M), Key(SDL_SCANCODE_M, true, true), Key(SDL_SCANCODE_M, false),
        Key(SDL_SCANCODE_N)},
       "hot2 hot1 "},
      {{Key(SDL_SCANCODE_AC_BACK), Key(SDL_SCANCODE_ESCAPE, true, true),
        Key(SDL_SCANCODE_TAB, true, true), Key(SDL_SCANCODE_TAB, false)},
       "open +6 -6 "},
      {{Pad(kSouth), Pad(kEast), Pad(kBack), Pad(kBack, false), Pad(kShoulder)}, ""},
      {{Pad(kShoulder), Pad(kBack), Pad(kBack), Pad(kSouth), Pad(kEast, false),
        Pad(SDL_GAMEPAD_BUTTON_DPAD_LEFT, false), Pad(kEast)},
       "open +5 -2 close "},
      {{{.button = {.type = SDL_EVENT_MOUSE_BUTTON_DOWN, .button = SDL_BUTTON_RIGHT, .x = 40}},
        {.wheel = {.type = SDL_EVENT_MOUSE_WHEEL, .y = -2}}},
       "at40 press1 wheel-2 "}};
  for (const auto& [events, expected] : cases) {
    InputLog input;
    WindowEvents window(input);
    for (const SDL_Event& event : events) window.Handle(event);
    EXPECT_EQ(input.text, expected);
  }
}

}  // namespace
}  // namespace sarn::platform
