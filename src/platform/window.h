// The window that the native renderer presents into. On Windows it is the renderer's own, served
// by a thread that lasts as long as the process; on Android it is the SDK's.
#pragma once

#include <memory>
#include <stop_token>
#include <string>

#include "render_interface/command_queue.h"

namespace sarn::platform {

enum class Hotkey { kReplay, kDump, kScreenshot, kDiagMode };
enum class MenuKey { kUp, kDown, kLeft, kRight, kAccept, kActivate, kNextWidget };
enum class MouseButton { kLeft, kRight, kOther };

// What the user does in the window. Called on the thread that serves the window, until the process
// ends.
class WindowInput {
 public:
  virtual void OnHotkey(Hotkey key) = 0;
  virtual void OnMenuToggle() = 0;
  virtual bool MenuIsOpen() = 0;
  virtual void OnMenuKey(MenuKey key, bool down) = 0;
  virtual void OnMouseMove(float x, float y) = 0;
  virtual void OnMouseButton(MouseButton button, bool down) = 0;
  virtual void OnMouseWheel(float notches) = 0;
  // The renderer's own window was closed. The process ends as soon as this returns.
  virtual void OnClose() = 0;

 protected:
  ~WindowInput() = default;
};

struct WindowOptions {
  bool replaces_sdk_window = false;  // Otherwise it stands beside it.
  bool hidden = false;               // Windows: no window of the process is shown.
};

// Render thread only.
class Window {
 public:
  virtual ~Window() = default;

  // Blocks until the window exists. False when it cannot be had, with the reason in `error`, or
  // when `stop` ended the wait.
  virtual bool Open(const WindowOptions& options, WindowInput& input, std::stop_token stop,
                    std::string& error) = 0;
  // What a swap chain presents to at this moment. Has no handle while the system has taken it away.
  virtual rhi::RenderWindow Surface() = 0;
  // Whether the system takes the surface away and hands out new ones, as Android does.
  virtual bool SurfaceComesAndGoes() const = 0;
};

std::unique_ptr<Window> MakeWindow();

}  // namespace sarn::platform
