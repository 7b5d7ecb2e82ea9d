/*
 * Merges the keyboard and all gamepads into one controller for user 0. GetState asks each driver
 * for its devices, reads them one by one and combines the results of active drivers. The gamepad
 * driver asks SDL at that moment, while the keyboard driver gathers key events in atomics as they
 * arrive, so its state can be read from another thread. Drivers must be added first and then
 * started by Setup, before which the keyboard sees no keys.
 */
#include <SDL3/SDL.h>
#include <quor/input/input.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>

namespace quor::input {
namespace {

// SDL axes go down to -32768, which has no positive counterpart in int16_t, so both drivers stay
// within 32767 either way.
constexpr int16_t kFullDeflection = 32767;

// Ties one guest button to its gamepad and keyboard source, so both drivers can walk the same
// table.
struct ButtonSource {
  Button button;
  SDL_GamepadButton gamepad;
  SDL_Scancode key;
};

// SDL names the face buttons by position, so kA is the lowest one whatever label the gamepad
// prints on it.
constexpr ButtonSource kButtons[] = {
    {kDpadUp, SDL_GAMEPAD_BUTTON_DPAD_UP, SDL_SCANCODE_UP},
    {kDpadDown, SDL_GAMEPAD_BUTTON_DPAD_DOWN, SDL_SCANCODE_DOWN},
    {kDpadLeft, SDL_GAMEPAD_BUTTON_DPAD_LEFT, SDL_SCANCODE_LEFT},
    {kDpadRight, SDL_GAMEPAD_BUTTON_DPAD_RIGHT, SDL_SCANCODE_RIGHT},
    {kStart, SDL_GAMEPAD_BUTTON_START, SDL_SCANCODE_RETURN},
    {kBack, SDL_GAMEPAD_BUTTON_BACK, SDL_SCANCODE_BACKSPACE},
    {kLeftThumb, SDL_GAMEPAD_BUTTON_LEFT_STICK, SDL_SCANCODE_F},
    {kRightThumb, SDL_GAMEPAD_BUTTON_RIGHT_STICK, SDL_SCANCODE_H},
    {kLeftShoulder, SDL_GAMEPAD_BUTTON_LEFT_SHOULDER, SDL_SCANCODE_Q},
    {kRightShoulder, SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER, SDL_SCANCODE_E},
    {kA, SDL_GAMEPAD_BUTTON_SOUTH, SDL_SCANCODE_SPACE},
    {kB, SDL_GAMEPAD_BUTTON_EAST, SDL_SCANCODE_B},
    {kX, SDL_GAMEPAD_BUTTON_WEST, SDL_SCANCODE_X},
    {kY, SDL_GAMEPAD_BUTTON_NORTH, SDL_SCANCODE_Y},
};

// A driver that has neither motors nor a keystroke queue.
class PlainDriver : public InputDriver {
 public:
  // Gives the same answer for every device and does not check the id.
  uint32_t GetDeviceCapabilities(DeviceId, uint32_t, X_INPUT_CAPABILITIES* caps) override {
    *caps = {};
    caps->type = caps->sub_type = 1;
    return kErrorSuccess;
  }
  // Accepts and drops the request, so a guest that sets vibration sees no error.
  uint32_t SetDeviceVibration(DeviceId, X_INPUT_VIBRATION*) override { return kErrorSuccess; }
  uint32_t GetDeviceKeystroke(DeviceId, uint32_t, X_INPUT_KEYSTROKE*) override {
    return kErrorEmpty;
  }
};

class KeyboardDriver final : public PlainDriver {
 public:
  // SDL holds a plain pointer to this driver and would otherwise call into freed memory.
  ~KeyboardDriver() override { SDL_RemoveEventWatch(OnEvent, this); }

  Status Setup() override {
    // A watch sees events as they are queued, possibly on another thread, and leaves them for the
    // window to handle.
    SDL_AddEventWatch(OnEvent, this);
    return kStatusSuccess;
  }

  void EnumerateDevices(std::vector<DeviceInfo>& devices) override {
    devices.push_back({0, 0, "Keyboard", {}, true});
  }

  // Expects a zeroed state, as GetState passes it, because buttons are or-ed into what is there.
  uint32_t GetDeviceState(DeviceId, X_INPUT_STATE* state) override {
    X_INPUT_GAMEPAD& pad = state->gamepad;
    for (const ButtonSource& source : kButtons) {
      if (down_[source.key]) pad.buttons = static_cast<uint16_t>(pad.buttons | source.button);
    }
    pad.thumb_lx = Axis(SDL_SCANCODE_A, SDL_SCANCODE_D);
    pad.thumb_ly = Axis(SDL_SCANCODE_S, SDL_SCANCODE_W);
    pad.thumb_rx = Axis(SDL_SCANCODE_J, SDL_SCANCODE_L);
    pad.thumb_ry = Axis(SDL_SCANCODE_K, SDL_SCANCODE_I);
    // Counts key events, so the number moves whenever a key does. Repeats of a held key count as
    // well.
    state->packet_number = changes_.load();
    return kErrorSuccess;
  }

 private:
  // Static because SDL takes a plain function; `driver` is the pointer given to SDL_AddEventWatch.
  static bool OnEvent(void* driver, SDL_Event* event) {
    if (event->type == SDL_EVENT_KEY_DOWN || event->type == SDL_EVENT_KEY_UP) {
      auto& self = *static_cast<KeyboardDriver*>(driver);
      self.down_[event->key.scancode] = event->key.down;
      ++self.changes_;
    }
    // SDL ignores the result of an event watch.
    return true;
  }

  int16_t Axis(SDL_Scancode negative, SDL_Scancode positive) const {
    // The flags count as 0 or 1: the positive key alone gives 32767, the negative one -32767, and
    // both together 0.
    return static_cast<int16_t>((down_[positive] - down_[negative]) * kFullDeflection);
  }

  std::array<std::atomic<bool>, SDL_SCANCODE_COUNT> down_{};
  std::atomic<uint32_t> changes_ = 0;
};

class GamepadDriver final : public PlainDriver {
 public:
  Status Setup() override { return kStatusSuccess; }

  void EnumerateDevices(std::vector<DeviceInfo>& devices) override {
    int count = 0;
    SDL_JoystickID* ids = SDL_GetGamepads(&count);
    for (uint32_t i = 0; i < static_cast<uint32_t>(count); ++i) {
      devices.push_back({ids[i], i, "Gamepad", {}, false});
    }
    // SDL hands over ownership of the array, whose ids have been copied by now.
    SDL_free(ids);
  }

  uint32_t GetDeviceState(DeviceId id, X_INPUT_STATE* state) override {
    // Finds only gamepads that have been opened. Any other id, such as that of one just unplugged,
    // counts as not connected.
    SDL_Gamepad* gamepad = SDL_GetGamepadFromID(static_cast<SDL_JoystickID>(id));
    if (!gamepad) return kErrorDeviceNotConnected;
    const auto axis = [gamepad](SDL_GamepadAxis which) {
      // Raises -32768 to -32767, so the negations below fit into int16_t.
      return std::max<int16_t>(SDL_GetGamepadAxis(gamepad, which), -kFullDeflection);
    };
    X_INPUT_GAMEPAD& pad = state->gamepad;
    for (const ButtonSource& source : kButtons) {
      if (!SDL_GetGamepadButton(gamepad, source.gamepad)) continue;
      pad.buttons = static_cast<uint16_t>(pad.buttons | source.button);
    }
    // Scales 0 to 32767 down to a byte: 32767 becomes 255 and 16384 becomes 128.
    pad.left_trigger = static_cast<uint8_t>(axis(SDL_GAMEPAD_AXIS_LEFT_TRIGGER) >> 7);
    pad.right_trigger = static_cast<uint8_t>(axis(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER) >> 7);
    pad.thumb_lx = axis(SDL_GAMEPAD_AXIS_LEFTX);
    // SDL's vertical axes grow downwards, but up is positive here, as with the W key in
    // KeyboardDriver.
    pad.thumb_ly = static_cast<int16_t>(-axis(SDL_GAMEPAD_AXIS_LEFTY));
    pad.thumb_rx = axis(SDL_GAMEPAD_AXIS_RIGHTX);
    pad.thumb_ry = static_cast<int16_t>(-axis(SDL_GAMEPAD_AXIS_RIGHTY));
    // The time in milliseconds serves as packet number, so it moves on even when no input has
    // changed.
    state->packet_number = static_cast<uint32_t>(SDL_GetTicks());
    return kErrorSuccess;
  }
};

// Folds one device into the state collected so far. Buttons held on either device count as held.
void Merge(const X_INPUT_STATE& from, X_INPUT_STATE& into) {
  // The sum moves on when either device's number does.
  into.packet_number = into.packet_number + from.packet_number;
  X_INPUT_GAMEPAD& pad = into.gamepad;
  pad.buttons = static_cast<uint16_t>(pad.buttons | from.gamepad.buttons);
  pad.left_trigger = std::max(pad.left_trigger, from.gamepad.left_trigger);
  pad.right_trigger = std::max(pad.right_trigger, from.gamepad.right_trigger);
  for (const auto axis : {&X_INPUT_GAMEPAD::thumb_lx, &X_INPUT_GAMEPAD::thumb_ly,
                          &X_INPUT_GAMEPAD::thumb_rx, &X_INPUT_GAMEPAD::thumb_ry}) {
    // The stronger deflection wins on each axis separately: -20000 merged into 5000 gives -20000.
    // On a tie the value already there stays.
    if (std::abs(from.gamepad.*axis) > std::abs(pad.*axis)) pad.*axis = from.gamepad.*axis;
  }
}

}  // namespace

void InputSystem::AddDriver(std::unique_ptr<InputDriver> driver) {
  drivers_.push_back(std::move(driver));
}

Status InputSystem::Setup() {
  // A driver that fails to start is destroyed and the rest carry on, so the result is success even
  // with none left. This takes no lock, so it must be done before other threads use the system.
  std::erase_if(drivers_, [](const auto& driver) { return driver->Setup() != kStatusSuccess; });
  return kStatusSuccess;
}

void InputSystem::AttachWindow(ui::Window* window) {
  const std::lock_guard lock(mutex_);
  // Reaches only the drivers present now; one added later is not told.
  for (const auto& driver : drivers_) driver->OnWindowAvailable(window);
}

void InputSystem::SetActiveCallback(std::function<bool()> is_active) {
  const std::lock_guard lock(mutex_);
  for (const auto& driver : drivers_) driver->set_is_active_callback(is_active);
}

uint32_t InputSystem::GetState(uint32_t user, X_INPUT_STATE* state) {
  *state = {};
  uint32_t result = kErrorDeviceNotConnected;
  // Other users get a zeroed state and no controller.
  if (user != 0) return result;
  const std::lock_guard lock(mutex_);
  for (const auto& driver : drivers_) {
    // Devices are listed anew for each call, so plugging one in or out needs no event.
    std::vector<DeviceInfo> devices;
    driver->EnumerateDevices(devices);
    for (const DeviceInfo& device : devices) {
      X_INPUT_STATE one{};
      if (driver->GetDeviceState(device.id, &one) != kErrorSuccess) continue;
      // Set before the activity check. While its driver is inactive, a device still counts as
      // connected but adds no input, so the guest sees an idle controller and not a lost one.
      result = kErrorSuccess;
      if (driver->is_active()) Merge(one, *state);
    }
  }
  return result;
}

std::unique_ptr<InputSystem> CreateDefaultInputSystem(bool tool_mode) {
  auto system = std::make_unique<InputSystem>();
  // Without drivers GetState reports no controller.
  if (tool_mode) return system;
  // Comes before the keyboard, so on equal deflections Merge keeps the gamepad's value.
  system->AddDriver(std::make_unique<GamepadDriver>());
  system->AddDriver(std::make_unique<KeyboardDriver>());
  return system;
}

}  // namespace quor::input
