// A window and its events. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct SDL_Window;
union SDL_Event;

namespace quor::ui {

class Presenter;
class WindowedAppContext;

struct UIEvent {};

struct InputEvent {
  bool handled = false;  // Set by a listener to keep the event from those below it.
};

struct KeyEvent : InputEvent {
  std::string key;  // "A", "F3", "Backtick", ...
  bool repeat = false;
};

struct MouseEvent : InputEvent {
  float x = 0;
  float y = 0;
  int button = 0;  // 0 left, 1 right, 2 middle.
  float scroll = 0;
};

class WindowListener {
 public:
  virtual ~WindowListener() = default;

  virtual void OnOpened(UIEvent&) {}
  // False keeps the window open.
  virtual bool OnCloseRequested(UIEvent&) { return true; }
  virtual void OnClosing(UIEvent&) {}
  virtual void OnResize(UIEvent&) {}
  virtual void OnDpiChanged(UIEvent&) {}
  virtual void OnGotFocus(UIEvent&) {}
  virtual void OnLostFocus(UIEvent&) {}
  virtual void OnMinimized(UIEvent&) {}
  virtual void OnRestored(UIEvent&) {}
};

class WindowInputListener {
 public:
  virtual ~WindowInputListener() = default;

  virtual void OnKeyDown(KeyEvent&) {}
  virtual void OnKeyUp(KeyEvent&) {}
  virtual void OnMouseDown(MouseEvent&) {}
  virtual void OnMouseMove(MouseEvent&) {}
  virtual void OnMouseUp(MouseEvent&) {}
  virtual void OnMouseWheel(MouseEvent&) {}
};

// No graphics API is attached to it, so an application can put its own swap chain on it.
class Window {
 public:
  enum class State : uint32_t { kNotOpened, kOpening, kOpen, kMinimized, kClosing, kClosed };

  // Null when the cvar `monitor` names no display.
  static std::unique_ptr<Window> Create(WindowedAppContext& context, std::string_view title,
                                        uint32_t width, uint32_t height);
  ~Window();

  bool Open();
  void SetTitle(std::string_view title);
  void SetFullscreen(bool fullscreen);
  bool IsFullscreen() const { return fullscreen_; }
  void SetPresenter(Presenter* presenter) { presenter_ = presenter; }

  void AddListener(WindowListener* listener);
  void RemoveListener(WindowListener* listener);
  // A listener with a higher `z_order` sees an event first.
  void AddInputListener(WindowInputListener* listener, size_t z_order);
  void RemoveInputListener(WindowInputListener* listener);

  State state() const { return state_; }
  uint32_t physical_width() const { return width_; }
  uint32_t physical_height() const { return height_; }
  // 0 while unknown.
  uint32_t dpi() const { return dpi_; }
  uint32_t medium_dpi() const { return 96; }

 private:
  friend class SDLWindowedAppContext;

  Window(std::string_view title, uint32_t width, uint32_t height, uint32_t display);

  static std::vector<Window*> OpenWindows();
  void HandleEvent(const SDL_Event& event);
  void HandleInputEvent(const SDL_Event& event);
  void Paint();
  void RequestClose();
  void ReadSizeAndDpi();
  void Notify(void (WindowListener::*handler)(UIEvent&));
  template <typename Event>
  void Deliver(void (WindowInputListener::*handler)(Event&), Event event);

  SDL_Window* sdl_window_ = nullptr;
  std::string title_;
  uint32_t width_;
  uint32_t height_;
  uint32_t display_;
  uint32_t dpi_ = 0;
  bool fullscreen_ = false;
  State state_ = State::kNotOpened;
  Presenter* presenter_ = nullptr;
  std::vector<WindowListener*> listeners_;
  std::multimap<size_t, WindowInputListener*, std::greater<>> input_listeners_;
};

}  // namespace quor::ui
