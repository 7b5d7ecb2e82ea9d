#include "platform/window.h"

#include <windows.h>
#include <windowsx.h>

#include <future>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/system.h"
#include "platform/threads.h"
#include "win32/hotkey_poller.h"

namespace sarn::platform {
namespace {

constexpr wchar_t kClassName[] = L"SarnNative";
constexpr RECT kClientArea = {0, 0, 1280, 720};
constexpr UINT_PTR kHideTimer = 1;
constexpr UINT kHideMilliseconds = 500;
constexpr UINT_PTR kHotkeyTimer = 2;
constexpr UINT kHotkeyMilliseconds = 50;

constexpr std::pair<WPARAM, MenuKey> kMenuKeys[] = {
    {VK_UP, MenuKey::kUp},          {VK_DOWN, MenuKey::kDown},     {VK_LEFT, MenuKey::kLeft},
    {VK_RIGHT, MenuKey::kRight},    {VK_RETURN, MenuKey::kAccept}, {VK_SPACE, MenuKey::kActivate},
    {VK_TAB, MenuKey::kNextWidget},
};

struct Created {
  HWND window;
  DWORD error;  // Of the window thread, where the creation failed.
};

BOOL CALLBACK HideSdlWindow(HWND window, LPARAM) {
  wchar_t name[64];
  if (IsOfThisProcess(window) && IsWindowVisible(window) &&
      GetClassNameW(window, name, ARRAYSIZE(name)) && std::wstring_view(name).starts_with(L"SDL")) {
    ShowWindowAsync(window, SW_HIDE);
  }
  return TRUE;
}

// What the window's thread knows.
struct WindowState {
  WindowInput* input;
  bool hide_sdk_windows;
  HotkeyPoller hotkeys;
};
thread_local WindowState t_state;

void HideSdkWindows() {
  if (t_state.hide_sdk_windows) EnumWindows(HideSdlWindow, 0);
}

void OnKey(WindowInput& input, WPARAM key, bool down, bool repeated) {
  if (key == VK_ESCAPE && down && !repeated) input.OnMenuToggle();
  for (const auto& [virtual_key, menu_key] : kMenuKeys) {
    if (key == virtual_key) input.OnMenuKey(menu_key, down);
  }
}

LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  WindowInput& input = *t_state.input;
  switch (message) {
    // Here and not in our message loop, which stands still while F10 or a drag runs the system's.
    case WM_TIMER:
      wparam == kHideTimer ? HideSdkWindows() : t_state.hotkeys.Poll(input);
      break;
    case WM_CLOSE:
      input.OnClose();
      ExitAtOnce(0);
    case WM_KEYDOWN:
    case WM_KEYUP:
      OnKey(input, wparam, message == WM_KEYDOWN, HIWORD(lparam) & KF_REPEAT);
      break;
    case WM_MOUSEMOVE:
      input.OnMouseMove(GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      input.OnMouseButton(MouseButton::kLeft, message == WM_LBUTTONDOWN);
      break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      input.OnMouseButton(MouseButton::kRight, message == WM_RBUTTONDOWN);
      break;
    case WM_MOUSEWHEEL:
      input.OnMouseWheel(GET_WHEEL_DELTA_WPARAM(wparam) / float{WHEEL_DELTA});
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

Created CreateNativeWindow(const wchar_t* title) {
  const WNDCLASSW window_class = {.lpfnWndProc = WndProc,
                                  .hInstance = GetModuleHandleW(nullptr),
                                  .hCursor = LoadCursorW(nullptr, IDC_ARROW),
                                  .lpszClassName = kClassName};
  RegisterClassW(&window_class);
  RECT outer = kClientArea;
  AdjustWindowRect(&outer, WS_OVERLAPPEDWINDOW, FALSE);
  const HWND window =
      CreateWindowExW(0, kClassName, title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                      outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                      window_class.hInstance, nullptr);
  return {window, GetLastError()};
}

void ServeWindow(HWND window) {
  HideSdkWindows();
  SetTimer(window, kHideTimer, kHideMilliseconds, nullptr);
  SetTimer(window, kHotkeyTimer, kHotkeyMilliseconds, nullptr);
  for (MSG message; GetMessageW(&message, nullptr, 0, 0) > 0;) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void NativeWindowThread(WindowOptions options, WindowInput* input, std::promise<Created> hand_off) {
  SetCurrentThreadName("sarn window");
  t_state = {input, options.hidden || options.replaces_sdk_window};
  const Created created = CreateNativeWindow(
      options.replaces_sdk_window ? L"Sarn" : L"Sarn - native renderer (shadow)");
  hand_off.set_value(created);
  if (created.window == nullptr) return;
  if (!options.hidden) {
    ShowWindow(created.window, SW_SHOW);
    SetForegroundWindow(created.window);
  }
  ServeWindow(created.window);
}

class Win32Window final : public Window {
 public:
  bool Open(const WindowOptions& options, WindowInput& input, std::stop_token,
            std::string& error) override {
    std::promise<Created> hand_off;
    std::future<Created> answer = hand_off.get_future();
    Created created = {nullptr, ERROR_NOT_ENOUGH_MEMORY};
    try {
      std::thread(NativeWindowThread, options, &input, std::move(hand_off)).detach();
      created = answer.get();
    } catch (const std::system_error&) {
      // No thread, no window.
    }
    window_ = created.window;
    if (window_ == nullptr) error = "CreateWindowEx failed: " + std::to_string(created.error);
    return window_ != nullptr;
  }

  rhi::RenderWindow Surface() override { return {window_}; }
  bool SurfaceComesAndGoes() const override { return false; }

 private:
  HWND window_ = nullptr;
};

}  // namespace

std::unique_ptr<Window> MakeWindow() { return std::make_unique<Win32Window>(); }

}  // namespace sarn::platform
