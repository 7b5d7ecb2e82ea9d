/*
 * Turns SDL finger events into a virtual gamepad that the input system polls and the overlay
 * shows. An event watch hands the fingers to the one TouchScreen, which converts them to pixels
 * with the current layout and records them in its TouchPad. TouchDriver reports that pad as a
 * controller state, and Draw() paints the same held controls. Draw() also supplies the screen
 * size, and fingers are ignored until it has.
 */
#include "native/menu/touch_controls.h"

#include <SDL3/SDL_events.h>
#include <SDL3/SDL_gamepad.h>

#include <atomic>
#include <optional>

#include "base/clock.h"
#include "base/cvar.h"
#include "native/menu/menu.h"
#include "native/menu/touch_overlay.h"
#include "native/menu/touch_pad.h"
#include "platform/defaults.h"

namespace sarn::native::touch {
namespace {

SARN_CVAR(bool, sarn_touch_controls, platform::kDefaults.touch_controls,
          "Show the on-screen gamepad (touch screens)");
SARN_CVAR(double, sarn_touch_scale, 1.0,
          "On-screen gamepad: size of the controls and their distance from the screen sides");
SARN_CVAR(double, sarn_touch_inset, 0.0,
          "On-screen gamepad: extra distance of the controls from the left / right edges (screen "
          "heights)");

namespace input = quor::input;

// Follows SDL's finger events on the thread that pumps them.
class TouchScreen {
 public:
  // Never destroyed: SDL keeps the event watch to the end of the process.
  static TouchScreen& Instance() {
    // The driver and Draw() may both get here first. A local static is initialised once even when
    // threads arrive together, so only one event watch is added.
    static TouchScreen& screen = *new TouchScreen;
    return screen;
  }

  TouchPad& pad() { return pad_; }
  void Resize(float width, float height) { size_ = Size{width, height}; }

  // Empty until the screen's size is known.
  std::optional<Layout> CurrentLayout() const {
    // Loaded once, so that width and height come from the same Resize() and the check covers the
    // very values used below.
    const Size size = size_;
    if (size.width <= 0 || size.height <= 0) return std::nullopt;
    return LayoutOf(size);
  }

  // What the game sees. Buttons need no size; the sticks are measured in screen heights.
  input::X_INPUT_GAMEPAD Gamepad() const {
    const Size size = size_;
    HeldControls held = pad_.Held();
    // With no height the stick radius is 0, and an unmoved finger would make StickDeflection()
    // divide zero by zero.
    if (size.height <= 0) held.left_stick = held.right_stick = std::nullopt;
    return ToGamepad(held, LayoutOf(size));
  }

 private:
  // The pair is stored as one atomic value, so a reader cannot see a new width with an old height.
  // The alignment to its full eight bytes suits the lock-free atomics of common 64-bit processors.
  struct alignas(8) Size {
    float width;
    float height;
  };

  TouchScreen() { SDL_AddEventWatch(OnEvent, this); }

  static Layout LayoutOf(Size size) {
    return Layout(size.width, size.height, SARN_GET(sarn_touch_scale), SARN_GET(sarn_touch_inset));
  }

  static bool SDLCALL OnEvent(void* self, SDL_Event* event) {
    switch (event->type) {
      case SDL_EVENT_FINGER_DOWN:
      case SDL_EVENT_FINGER_MOTION:
      case SDL_EVENT_FINGER_UP:
      case SDL_EVENT_FINGER_CANCELED:
        static_cast<TouchScreen*>(self)->OnFinger(event->tfinger);
    }
    // SDL ignores what an event watch returns, so the event still goes on to the queue.
    return true;
  }

  void OnFinger(const SDL_TouchFingerEvent& event) {
    const std::optional<Layout> layout = CurrentLayout();
    if (!layout) return;
    const Point point = layout->FromNormalized(event.x, event.y);
    if (event.type == SDL_EVENT_FINGER_MOTION) return pad_.Move(event.fingerID, point);
    // What is neither a motion nor a touch down is a lift or a cancel, and both end the finger's
    // hold.
    if (event.type != SDL_EVENT_FINGER_DOWN) return pad_.Up(event.fingerID);
    const Control* control = layout->HitTest(point);
    // Tested before the menu's state, so this control works whether the menu is open or not. It
    // acts on touch, and the finger is not recorded in the pad.
    if (control && control->kind == Control::Kind::kMenu) return menu::OnEscape();
    if (!menu::IsOpen()) pad_.Down(event.fingerID, point, *layout);
  }

  std::atomic<Size> size_{Size{0, 0}};
  TouchPad pad_;
};

class TouchDriver final : public input::InputDriver {
 public:
  quor::Status Setup() override { return quor::kStatusSuccess; }

  void EnumerateDevices(std::vector<input::DeviceInfo>& devices) override {
    if (!Connected(kDevice)) return;
    devices.push_back({.id = kDevice, .name = "Touch screen", .synthetic = true});
  }

  uint32_t GetDeviceState(input::DeviceId id, input::X_INPUT_STATE* state) override {
    if (!Connected(id)) return input::kErrorDeviceNotConnected;
    // Fetched before the null check, so even a call that only asks for the connection creates the
    // screen and starts the event watch.
    TouchScreen& screen = TouchScreen::Instance();
    if (!state) return input::kErrorSuccess;
    *state = {.packet_number = screen.pad().packet_number()};
    // Fingers held when the menu opened are forgotten here, so the game does not see a button
    // stuck down beneath it. Such a finger has to be lifted and put down again to count, as Move()
    // does not add fingers.
    if (menu::IsOpen()) screen.pad().ReleaseAll();
    state->gamepad = screen.Gamepad();
    return input::kErrorSuccess;
  }

  uint32_t GetDeviceCapabilities(input::DeviceId id, uint32_t /*flags*/,
                                 input::X_INPUT_CAPABILITIES* caps) override {
    constexpr uint8_t kGamepad = 1;
    if (!Connected(id)) return input::kErrorDeviceNotConnected;
    if (!caps) return input::kErrorSuccess;
    *caps = {
        .type = kGamepad,
        .sub_type = kGamepad,
        .gamepad = {UINT16_MAX, UINT8_MAX, UINT8_MAX, INT16_MAX, INT16_MAX, INT16_MAX, INT16_MAX}};
    return input::kErrorSuccess;
  }

  // Only the id is checked, not the cvar, and the request has no effect.
  uint32_t SetDeviceVibration(input::DeviceId id, input::X_INPUT_VIBRATION*) override {
    return id == kDevice ? input::kErrorSuccess : input::kErrorDeviceNotConnected;
  }

  uint32_t GetDeviceKeystroke(input::DeviceId id, uint32_t /*flags*/,
                              input::X_INPUT_KEYSTROKE*) override {
    return id == kDevice ? input::kErrorEmpty : input::kErrorDeviceNotConnected;
  }

 private:
  static constexpr input::DeviceId kDevice = 0x544F5543;  // "TOUC"

  // Turning the cvar off makes the device vanish from the list and answer polls as disconnected;
  // turning it on brings it back at the next call.
  static bool Connected(input::DeviceId id) {
    return id == kDevice && SARN_GET(sarn_touch_controls);
  }
};

// Asks SDL only twice a second: listing the gamepads takes its joystick lock.
class GamepadPresence {
 public:
  bool Connected(Clock& clock) {
    if (const Clock::TimePoint now = clock.Now(); now >= next_check_) {
      next_check_ = now + std::chrono::milliseconds(500);
      // SDL hands over an array that the caller must free, though only its length matters here.
      // Starting at 0, the count reads as no gamepad if the call fails.
      int count = 0;
      SDL_free(SDL_GetGamepads(&count));
      connected_ = count > 0;
    }
    return connected_;
  }

 private:
  Clock::TimePoint next_check_;
  bool connected_ = false;
};

}  // namespace

std::unique_ptr<input::InputDriver> CreateDriver() { return std::make_unique<TouchDriver>(); }

bool Visible() {
  // GamepadPresence has no lock of its own and relies on being called from the render thread
  // alone. While the touch controls are off, SDL is not asked at all.
  static GamepadPresence gamepad;
  return SARN_GET(sarn_touch_controls) && !gamepad.Connected(Clock::Steady());
}

void Draw(ImDrawList* list, float width, float height) {
  TouchScreen& screen = TouchScreen::Instance();
  // Must come before CurrentLayout(), which is empty until a size is set.
  screen.Resize(width, height);
  if (const std::optional<Layout> layout = screen.CurrentLayout()) {
    PaintOverlay(*list, *layout, screen.pad().Held(), menu::IsOpen());
  }
}

}  // namespace sarn::native::touch
