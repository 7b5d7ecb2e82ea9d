// The console's controller records, and the drivers that fill them.
#pragma once

#include <quor/status.h>
#include <quor/system/interfaces.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

namespace quor {

// An integer that is stored big-endian and assigned and read as a plain number.
template <typename T>
class be {
 public:
  be() = default;
  be(T value) : stored_(Swap(value)) {}         // NOLINT(google-explicit-constructor)
  operator T() const { return Swap(stored_); }  // NOLINT(google-explicit-constructor)

 private:
  static T Swap(T value) {
    const auto bits = static_cast<std::make_unsigned_t<T>>(value);
    return static_cast<T>(sizeof(T) == 2 ? __builtin_bswap16(static_cast<uint16_t>(bits))
                                         : __builtin_bswap32(bits));
  }

  T stored_;
};

namespace input {

inline constexpr uint32_t kErrorSuccess = 0;
inline constexpr uint32_t kErrorDeviceNotConnected = 1167;
inline constexpr uint32_t kErrorEmpty = 4306;

enum Button : uint16_t {
  kDpadUp = 0x0001,
  kDpadDown = 0x0002,
  kDpadLeft = 0x0004,
  kDpadRight = 0x0008,
  kStart = 0x0010,
  kBack = 0x0020,
  kLeftThumb = 0x0040,
  kRightThumb = 0x0080,
  kLeftShoulder = 0x0100,
  kRightShoulder = 0x0200,
  kA = 0x1000,
  kB = 0x2000,
  kX = 0x4000,
  kY = 0x8000,
};

struct X_INPUT_GAMEPAD {
  be<uint16_t> buttons;
  uint8_t left_trigger;
  uint8_t right_trigger;
  be<int16_t> thumb_lx, thumb_ly, thumb_rx, thumb_ry;
};

struct X_INPUT_STATE {
  be<uint32_t> packet_number;
  X_INPUT_GAMEPAD gamepad;
};

struct X_INPUT_VIBRATION {
  be<uint16_t> left_motor_speed, right_motor_speed;
};

struct X_INPUT_CAPABILITIES {
  uint8_t type;
  uint8_t sub_type;
  be<uint16_t> flags;
  X_INPUT_GAMEPAD gamepad;
  X_INPUT_VIBRATION vibration;
};

struct X_INPUT_KEYSTROKE {
  be<uint16_t> virtual_key, unicode, flags;
  uint8_t user_index;
  uint8_t hid_code;
};

static_assert(sizeof(X_INPUT_STATE) == 16 && sizeof(X_INPUT_CAPABILITIES) == 20);

using DeviceId = uint64_t;

struct DeviceInfo {
  DeviceId id = 0;
  uint32_t ordinal = 0;
  std::string name;
  std::string guid;
  bool synthetic = false;  // Not a physical gamepad.
};

// A source of controllers. Polled on guest threads, one call at a time.
class InputDriver {
 public:
  virtual ~InputDriver() = default;

  virtual Status Setup() = 0;
  virtual void EnumerateDevices(std::vector<DeviceInfo>& devices) = 0;
  virtual uint32_t GetDeviceState(DeviceId id, X_INPUT_STATE* state) = 0;
  virtual uint32_t GetDeviceCapabilities(DeviceId id, uint32_t flags,
                                         X_INPUT_CAPABILITIES* caps) = 0;
  virtual uint32_t SetDeviceVibration(DeviceId id, X_INPUT_VIBRATION* vibration) = 0;
  virtual uint32_t GetDeviceKeystroke(DeviceId id, uint32_t flags, X_INPUT_KEYSTROKE* key) = 0;
  virtual void OnWindowAvailable(ui::Window*) {}

  // False while the application keeps input from the game.
  bool is_active() const { return !is_active_ || is_active_(); }
  void set_is_active_callback(std::function<bool()> callback) { is_active_ = std::move(callback); }

 private:
  std::function<bool()> is_active_;
};

// Merges the devices of all its drivers into the controller of user 0.
class InputSystem final : public system::IInputSystem {
 public:
  // Before Setup.
  void AddDriver(std::unique_ptr<InputDriver> driver);

  Status Setup() override;
  void AttachWindow(ui::Window* window) override;
  void SetActiveCallback(std::function<bool()> is_active) override;
  uint32_t GetState(uint32_t user, X_INPUT_STATE* state) override;

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<InputDriver>> drivers_;
};

// With a driver for SDL's gamepads and the keyboard, or with none in tool mode.
std::unique_ptr<InputSystem> CreateDefaultInputSystem(bool tool_mode);

}  // namespace input
}  // namespace quor
