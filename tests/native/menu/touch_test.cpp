/*
 * Sends made-up SDL finger events to the touch driver and compares the gamepad state it reports.
 * The menu's Frame supplies the screen size that turns SDL's fractions into positions, so the
 * fixture calls it once before any touch. Drag plays a whole touch and polls in the middle, while
 * tests with several fingers call Send and Poll themselves. Positions in the tables are pixels of
 * a 1280 x 720 screen.
 */
#include <SDL3/SDL.h>
#include <gmock/gmock.h>

#include "native/menu/menu.h"
#include "native/menu/touch_controls.h"
#include "tests/support/scoped_cvar.h"

namespace sarn::native::touch {
namespace {

namespace input = quor::input;
using test::ScopedCvar;

constexpr input::DeviceId kDevice = 0x544F5543;

// Buttons, both triggers, left stick, right stick.
using Pad = std::array<int, 7>;

class Touch : public testing::Test {
 protected:
  Touch() {
    SDL_InitSubSystem(SDL_INIT_EVENTS);
    menu::Frame(1280, 720, 0, 0);
  }

  static void Send(SDL_EventType type, uint64_t finger, float x = 0, float y = 0) {
    // SDL gives finger positions as fractions of the window, hence the division.
    SDL_Event event{.tfinger = {.type = type, .fingerID = finger, .x = x / 1280, .y = y / 720}};
    SDL_PushEvent(&event);
  }

  Pad Poll() {
    input::X_INPUT_STATE state;
    EXPECT_EQ(driver_->GetDeviceState(kDevice, &state), 0u);
    const input::X_INPUT_GAMEPAD& pad = state.gamepad;
    return {pad.buttons,  pad.left_trigger, pad.right_trigger, pad.thumb_lx,
            pad.thumb_ly, pad.thumb_rx,     pad.thumb_ry};
  }

  // The poll after the cancel must be neutral, so no case leaves a held control to the next.
  Pad Drag(float x, float y, float dx = 0, float dy = 0) {
    Send(SDL_EVENT_FINGER_DOWN, 1, x, y);
    Send(SDL_EVENT_FINGER_MOTION, 1, x + dx, y + dy);
    const Pad pad = Poll();
    Send(SDL_EVENT_FINGER_CANCELED, 1);
    EXPECT_EQ(Poll(), Pad{});
    return pad;
  }

  // This initializer runs before the constructor's body, so the driver is created before SDL's
  // events are started and before the first Frame.
  std::unique_ptr<input::InputDriver> driver_ = CreateDriver();
};

TEST_F(Touch, EveryControlLiesInItsPlace) {
  const struct {
    float x, y;
    Pad pad;
  } cases[] = {
      {1021, 619, {0x1000}},
      {1122, 518, {0x2000}},
      {920, 518, {0x4000}},
      {1021, 418, {0x8000}},
      {1215, 101, {0x0200}},
      {1215, 382, {0x0080}},
      {65, 101, {0x0100}},
      {65, 382, {0x0040}},
      {259, 86, {0x0001}},
      {259, 230, {0x0002}},
      {187, 158, {0x0004}},
      {331, 158, {0x0008}},
      {546, 50, {0x0020}},
      {734, 50, {0x0010}},
      {65, 245, {0, 255}},
      {1215, 245, {0, 0, 255}},
      {1021, 619 + 1.2f * 54, {0x1000}},
      {1021, 619 + 1.3f * 54, {}},
  };
  // Fields a row leaves out are zero. The last two rows bound the touch area of A: 64.8 pixels
  // below its centre still presses it, 70.2 no longer does.
  for (const auto& [x, y, pad] : cases) EXPECT_EQ(Drag(x, y), pad) << x << ", " << y;
  // A finger keeps the button it landed on, even after sliding far away from it.
  EXPECT_EQ(Drag(1021, 619, -300, -300), Pad{0x1000});
}

TEST_F(Touch, SticksFollowTheFingerUpToTheirRim) {
  EXPECT_EQ(Drag(500, 500, 400, 0), (Pad{0, 0, 0, 32767, 0}));
  // The drag is 500 pixels long and is cut to the rim in its own direction: -300/500 gives -0.6
  // and -19660. Screen y grows downwards but stick y upwards, so 400/500 gives -0.8 and -26214.
  EXPECT_EQ(Drag(700, 500, -300, 400), (Pad{0, 0, 0, 0, 0, -19660, -26214}));
  // 25.2 pixels upwards give a quarter of the full deflection, 8191.75, rounded to 8192.
  EXPECT_EQ(Drag(500, 500, 0, -25.2f), (Pad{0, 0, 0, 0, 8192}));
}

TEST_F(Touch, ButtonsNeedNoScreenSizeAndSticksOnlyItsHeight) {
  Send(SDL_EVENT_FINGER_DOWN, 1, 1021, 619);
  Send(SDL_EVENT_FINGER_DOWN, 2, 500, 500);
  Send(SDL_EVENT_FINGER_MOTION, 2, 900, 500);
  const Pad a_and_stick = {0x1000, 0, 0, 32767, 0};
  EXPECT_EQ(Poll(), a_and_stick);
  menu::Frame(0, 720, 0, 0);
  EXPECT_EQ(Poll(), a_and_stick);
  // Without a height the stick reads zero although its finger is still down; the button stays
  // pressed.
  menu::Frame(1280, 0, 0, 0);
  EXPECT_EQ(Poll(), Pad{0x1000});
  menu::Frame(1280, 720, 0, 0);
  Send(SDL_EVENT_FINGER_UP, 1);
  Send(SDL_EVENT_FINGER_UP, 2);
  EXPECT_EQ(Poll(), Pad{});
}

TEST_F(Touch, ScaleAndInsetAreClampedAndNotANumberIsTheDefault) {
  const struct {
    const char *scale, *inset;
    float x, y;
  } places_of_a[] = {{"5", "0", 762, 598}, {"1", "inf", 661, 619}, {"nan", "nan", 1021, 619}};
  // An infinite inset moves A only 360 pixels inwards, from 1021 to 661, and "nan" leaves it at
  // the place it has in the other tests.
  for (const auto& place : places_of_a) {
    const ScopedCvar scale("sarn_touch_scale", place.scale);
    const ScopedCvar inset("sarn_touch_inset", place.inset);
    EXPECT_EQ(Drag(place.x, place.y), Pad{0x1000}) << place.scale;
  }
}

TEST_F(Touch, SwitchedOffItIsNoDevice) {
  std::vector<input::DeviceInfo> devices;
  driver_->EnumerateDevices(devices);
  input::X_INPUT_CAPABILITIES caps;
  EXPECT_EQ(driver_->GetDeviceCapabilities(kDevice, 0, &caps), 0u);
  EXPECT_EQ(caps.gamepad.thumb_ry, 32767);
  EXPECT_EQ(driver_->GetDeviceState(kDevice + 1, nullptr), 1167u);

  const ScopedCvar off("sarn_touch_controls", "false");
  // The same vector is passed again, so its single entry shows that a switched off driver adds
  // none.
  driver_->EnumerateDevices(devices);
  EXPECT_THAT(devices,
              testing::ElementsAre(testing::FieldsAre(kDevice, 0, "Touch screen", "", true)));
  EXPECT_FALSE(Visible());
  // The null state is fine here because the call has to return before it fills anything in.
  EXPECT_EQ(driver_->GetDeviceState(kDevice, nullptr), 1167u);
  EXPECT_EQ(driver_->GetDeviceCapabilities(kDevice, 0, &caps), 1167u);
  EXPECT_EQ(driver_->SetDeviceVibration(kDevice, nullptr), 0u);
  EXPECT_EQ(driver_->GetDeviceKeystroke(kDevice, 0, nullptr), 4306u);
}

}  // namespace
}  // namespace sarn::native::touch
