// The function keys of the native window, polled so that they also work while the SDK's window has
// the focus. Window thread only.
#pragma once

#include <windows.h>

#include <array>
#include <functional>
#include <utility>

#include "platform/window.h"

namespace sarn::platform {

// A window of a thread of this process.
bool IsOfThisProcess(HWND window);

class HotkeyPoller {
 public:
  // What a poll asks of the system.
  struct System {
    std::function<bool()> in_front;             // A window of this process has the foreground.
    std::function<bool(int virtual_key)> held;  // The key is down at this moment.
  };
  static System Desktop();

  HotkeyPoller() : HotkeyPoller(Desktop()) {}
  explicit HotkeyPoller(System system) : system_(std::move(system)) {}

  // A key acts once when it goes down while this process is in front. One that is held while
  // another program is, acts when this process comes back to the front.
  void Poll(WindowInput& input);

 private:
  System system_;
  std::array<bool, 4> was_down_{};
};

}  // namespace sarn::platform
