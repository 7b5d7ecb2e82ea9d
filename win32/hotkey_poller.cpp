#include "win32/hotkey_poller.h"

#include <utility>

namespace sarn::platform {
namespace {

constexpr std::pair<int, Hotkey> kHotkeys[] = {{VK_F8, Hotkey::kReplay},
                                               {VK_F9, Hotkey::kDump},
                                               {VK_F10, Hotkey::kScreenshot},
                                               {VK_F11, Hotkey::kDiagMode}};

}  // namespace

bool IsOfThisProcess(HWND window) {
  DWORD process = 0;
  return window != nullptr && GetWindowThreadProcessId(window, &process) != 0 &&
         process == GetCurrentProcessId();
}

HotkeyPoller::System HotkeyPoller::Desktop() {
  return {.in_front = [] { return IsOfThisProcess(GetForegroundWindow()); },
          .held = [](int virtual_key) { return GetAsyncKeyState(virtual_key) < 0; }};
}

void HotkeyPoller::Poll(WindowInput& input) {
  static_assert(std::size(kHotkeys) == std::tuple_size_v<decltype(was_down_)>);
  const bool in_front = system_.in_front();
  for (size_t i = 0; i < was_down_.size(); ++i) {
    const bool down = in_front && system_.held(kHotkeys[i].first);
    if (!std::exchange(was_down_[i], down) && down) input.OnHotkey(kHotkeys[i].second);
  }
}

}  // namespace sarn::platform
