/*
 * Wraps an SDL window and turns SDL events into listener calls. HandleEvent sends closing, size,
 * scale and focus changes to the window listeners through Notify, and keys and mouse to the input
 * listeners through Deliver. Create only picks a display; Open makes the SDL window and lists it
 * among the open ones until RequestClose or the destructor takes it out. Key binds live in a table
 * of their own, which ProcessKeyEvent searches by key. Nothing here takes a lock, so calls from
 * several threads need care by the caller.
 */
#include <SDL3/SDL.h>
#include <quor/cvar.h>
#include <quor/ui/keybinds.h>
#include <quor/ui/presenter.h>
#include <quor/ui/window.h>

#include <algorithm>
#include <cmath>

#include "standin/sdk/src/core/log.h"

namespace quor::ui {
namespace {

struct Bind {
  std::string key;
  std::function<void()> action;
};

// Ordered by bind name, so when two binds share a key, the first name in the alphabet wins.
std::map<std::string, Bind> g_binds;
// Does not own the windows; the destructor takes its own entry out.
std::vector<Window*> g_open_windows;

// 0 when there is no such display.
SDL_DisplayID DisplayAt(size_t index) {
  int count = 0;
  SDL_DisplayID* displays = SDL_GetDisplays(&count);
  // On failure the count stays 0, so no index passes the test and `displays` is not read.
  const SDL_DisplayID display = index < static_cast<size_t>(count) ? displays[index] : 0;
  SDL_free(displays);
  return display;
}

KeyEvent ToKeyEvent(const SDL_KeyboardEvent& key) {
  return {{},
          key.scancode == SDL_SCANCODE_GRAVE ? "Backtick" : SDL_GetScancodeName(key.scancode),
          key.repeat};
}

MouseEvent ToMouseEvent(const SDL_MouseButtonEvent& mouse) {
  // Side buttons also become 2 and so act like the middle one.
  const int button = mouse.button == SDL_BUTTON_LEFT ? 0 : mouse.button == SDL_BUTTON_RIGHT ? 1 : 2;
  return {{}, mouse.x, mouse.y, button, 0};
}

}  // namespace

void RegisterBind(std::string_view name, std::string_view default_key, std::string_view,
                  std::function<void()> action) {
  // Registering a name again replaces its key and action.
  g_binds[std::string(name)] = {std::string(default_key), std::move(action)};
}

void UnregisterBind(std::string_view name) { g_binds.erase(std::string(name)); }

bool ProcessKeyEvent(KeyEvent& event) {
  const auto bind = std::ranges::find_if(
      g_binds, [&](const auto& entry) { return entry.second.key == event.key; });
  // A held key triggers its action once. Repeats count as not processed, so the caller may still
  // pass them on.
  if (event.repeat || bind == g_binds.end()) return false;
  bind->second.action();
  return event.handled = true;
}

std::unique_ptr<Window> Window::Create(WindowedAppContext&, std::string_view title, uint32_t width,
                                       uint32_t height) {
  // The setting is an index from 0, and std::stoul throws if it is not a number. An index without
  // a display makes Create return null.
  const SDL_DisplayID display = DisplayAt(std::stoul(cvar::GetFlagByName("monitor")));
  return std::unique_ptr<Window>(display ? new Window(title, width, height, display) : nullptr);
}

Window::Window(std::string_view title, uint32_t width, uint32_t height, uint32_t display)
    : title_(title), width_(width), height_(height), display_(display) {}

Window::~Window() {
  std::erase(g_open_windows, this);
  if (sdl_window_) SDL_DestroyWindow(sdl_window_);
}

std::vector<Window*> Window::OpenWindows() { return g_open_windows; }

bool Window::Open() {
  if (sdl_window_) return true;
  // Created hidden, so it appears only after its position and mode are set.
  sdl_window_ =
      SDL_CreateWindow(title_.c_str(), static_cast<int>(width_), static_cast<int>(height_),
                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
  if (!sdl_window_) {
    log::Error(fmt::format("The window did not open: {}", SDL_GetError()));
    return false;
  }
  // This special value holds both "centred" and the display, so it serves for x and y alike.
  const int centre = static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display_));
  SDL_SetWindowPosition(sdl_window_, centre, centre);
  // Applies a mode chosen before the window existed, which SetFullscreen could only remember.
  SetFullscreen(fullscreen_);
  SDL_ShowWindow(sdl_window_);
  g_open_windows.push_back(this);
  state_ = State::kOpen;
  // Replaces the requested size with the real one in pixels before OnOpened lets listeners read
  // it.
  ReadSizeAndDpi();
  Notify(&WindowListener::OnOpened);
  return true;
}

void Window::SetTitle(std::string_view title) {
  title_ = title;
  if (sdl_window_) SDL_SetWindowTitle(sdl_window_, title_.c_str());
}

void Window::SetFullscreen(bool fullscreen) {
  fullscreen_ = fullscreen;
  if (sdl_window_) SDL_SetWindowFullscreen(sdl_window_, fullscreen);
}

void Window::AddListener(WindowListener* listener) { listeners_.push_back(listener); }

void Window::RemoveListener(WindowListener* listener) { std::erase(listeners_, listener); }

void Window::AddInputListener(WindowInputListener* listener, size_t z_order) {
  // Several listeners may share a z_order; they keep the order in which they were added.
  input_listeners_.emplace(z_order, listener);
}

void Window::RemoveInputListener(WindowInputListener* listener) {
  // The caller does not pass the z_order, so the search goes by pointer through all entries.
  std::erase_if(input_listeners_, [&](const auto& entry) { return entry.second == listener; });
}

void Window::Paint() {
  if (presenter_) presenter_->Paint();
}

void Window::ReadSizeAndDpi() {
  int width = 0;
  int height = 0;
  // Pixels, not window units, which differ on scaled displays.
  SDL_GetWindowSizeInPixels(sdl_window_, &width, &height);
  width_ = static_cast<uint32_t>(width);
  height_ = static_cast<uint32_t>(height);
  const unsigned long percent = std::stoul(cvar::GetFlagByName("display_scale_percent"));
  // A setting of 0 follows the display. A setting of 150 gives a scale of 1.5, which would turn a
  // medium_dpi() of 96 into 144.
  const float scale =
      percent != 0 ? static_cast<float>(percent) / 100 : SDL_GetWindowDisplayScale(sdl_window_);
  dpi_ = static_cast<uint32_t>(std::lround(scale * static_cast<float>(medium_dpi())));
}

void Window::Notify(void (WindowListener::*handler)(UIEvent&)) {
  UIEvent event;
  // Walks a copy, so a handler may add or remove listeners. One removed during the round is still
  // called, so it must not be destroyed before the round ends.
  for (WindowListener* listener : std::vector(listeners_)) (listener->*handler)(event);
}

template <typename Event>
void Window::Deliver(void (WindowInputListener::*handler)(Event&), Event event) {
  // Copied for the same reason as in Notify. All handlers share one event, and once a listener
  // marks it as handled, the remaining ones are skipped.
  for (const auto& [z_order, listener] : std::multimap(input_listeners_)) {
    if (!event.handled) (listener->*handler)(event);
  }
}

void Window::RequestClose() {
  UIEvent event;
  for (WindowListener* listener : std::vector(listeners_)) {
    // Any listener can refuse, and nothing has changed at that point. Those asked earlier are not
    // told of the refusal.
    if (!listener->OnCloseRequested(event)) return;
  }
  state_ = State::kClosing;
  // Listeners hear of the closing while the SDL window is still there and visible.
  Notify(&WindowListener::OnClosing);
  // Only hides the window; the destructor destroys it.
  SDL_HideWindow(sdl_window_);
  std::erase(g_open_windows, this);
  state_ = State::kClosed;
}

void Window::HandleEvent(const SDL_Event& event) {
  // Quitting concerns the whole program and names no window, so it must be tested before the next
  // line.
  if (event.type == SDL_EVENT_QUIT) return RequestClose();
  // Drops events of other windows, so the same event can be offered to each window in turn.
  if (SDL_GetWindowFromEvent(&event) != sdl_window_) return;
  switch (event.type) {
    case SDL_EVENT_WINDOW_CLOSE_REQUESTED:
      return RequestClose();
    case SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED:
      // Comes first, so listeners already find the new size when OnResize runs.
      ReadSizeAndDpi();
      return Notify(&WindowListener::OnResize);
    case SDL_EVENT_WINDOW_DISPLAY_SCALE_CHANGED:
      ReadSizeAndDpi();
      return Notify(&WindowListener::OnDpiChanged);
    case SDL_EVENT_WINDOW_FOCUS_GAINED:
      return Notify(&WindowListener::OnGotFocus);
    case SDL_EVENT_WINDOW_FOCUS_LOST:
      return Notify(&WindowListener::OnLostFocus);
    case SDL_EVENT_WINDOW_MINIMIZED:
      state_ = State::kMinimized;
      return Notify(&WindowListener::OnMinimized);
    case SDL_EVENT_WINDOW_RESTORED:
      state_ = State::kOpen;
      return Notify(&WindowListener::OnRestored);
    default:
      return HandleInputEvent(event);
  }
}

void Window::HandleInputEvent(const SDL_Event& event) {
  // Event types without a case are ignored.
  switch (event.type) {
    case SDL_EVENT_KEY_DOWN:
      return Deliver(&WindowInputListener::OnKeyDown, ToKeyEvent(event.key));
    case SDL_EVENT_KEY_UP:
      return Deliver(&WindowInputListener::OnKeyUp, ToKeyEvent(event.key));
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
      return Deliver(&WindowInputListener::OnMouseDown, ToMouseEvent(event.button));
    case SDL_EVENT_MOUSE_BUTTON_UP:
      return Deliver(&WindowInputListener::OnMouseUp, ToMouseEvent(event.button));
    case SDL_EVENT_MOUSE_MOTION:
      return Deliver(&WindowInputListener::OnMouseMove,
                     MouseEvent{{}, event.motion.x, event.motion.y, 0, 0});
    // A wheel event carries the pointer position in separate fields. Only vertical scrolling is
    // passed on.
    case SDL_EVENT_MOUSE_WHEEL:
      return Deliver(&WindowInputListener::OnMouseWheel,
                     MouseEvent{{}, event.wheel.mouse_x, event.wheel.mouse_y, 0, event.wheel.y});
  }
}

}  // namespace quor::ui
