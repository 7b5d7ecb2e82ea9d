#include "platform/window.h"

#include <SDL3/SDL.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

#include "android/window_events.h"

namespace sarn::platform {
namespace {

// Runs `work` on SDL's main thread and waits for it, unless `stop` comes first: a main thread that
// is shutting down joins the caller and would never get to it. For one calling thread.
bool CallOnMainThread(const std::function<void()>& work, std::stop_token stop) {
  // Static, because SDL may still make the call, or drop it, after the caller has given up.
  static struct {
    std::mutex mutex;
    std::condition_variable_any done;
    const std::function<void()>* work = nullptr;
  } call;
  const auto run = [](void*) {
    const std::lock_guard lock(call.mutex);
    if (call.work != nullptr) (*std::exchange(call.work, nullptr))();
    call.done.notify_all();
  };
  std::unique_lock lock(call.mutex);
  call.work = &work;
  lock.unlock();
  const bool queued = SDL_RunOnMainThread(run, nullptr, /*wait_complete=*/false);
  lock.lock();
  if (queued) call.done.wait(lock, stop, [] { return call.work == nullptr; });
  return std::exchange(call.work, nullptr) == nullptr;
}

// The SDK's window, or else a new one. Null on failure.
SDL_Window* TakeWindow(bool hide_others) {
  int count = 0;
  SDL_Window** windows = SDL_GetWindows(&count);
  SDL_Window* first = count > 0 ? windows[0] : nullptr;
  for (int i = 1; hide_others && i < count; ++i) SDL_HideWindow(windows[i]);
  SDL_free(windows);
  if (first != nullptr) return first;
  return SDL_CreateWindow("Sarn", 0, 0, SDL_WINDOW_FULLSCREEN | SDL_WINDOW_VULKAN);
}

class SdlWindow final : public Window {
 public:
  ~SdlWindow() override {
    if (events_) SDL_RemoveEventWatch(Watch, &*events_);
  }

  bool Open(const WindowOptions& options, WindowInput& input, std::stop_token stop,
            std::string& error) override {
    const auto set_up = [&] {
      if (SDL_Window* window = TakeWindow(options.replaces_sdk_window)) {
        SDL_ShowWindow(window);
        properties_ = SDL_GetWindowProperties(window);
      } else {
        error = std::string("SDL_CreateWindow failed: ") + SDL_GetError();
      }
      SDL_AddEventWatch(Watch, &events_.emplace(input));
    };
    return CallOnMainThread(set_up, std::move(stop)) && properties_ != 0;
  }

  // The same host runs on desktop Linux, where the window is an X11 one.
  rhi::RenderWindow Surface() override {
    if (void* display =
            SDL_GetPointerProperty(properties_, SDL_PROP_WINDOW_X11_DISPLAY_POINTER, nullptr)) {
      const Sint64 number =
          SDL_GetNumberProperty(properties_, SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0);
      return {reinterpret_cast<void*>(number), display};
    }
    return {SDL_GetPointerProperty(properties_, SDL_PROP_WINDOW_ANDROID_WINDOW_POINTER, nullptr)};
  }

  bool SurfaceComesAndGoes() const override { return true; }

 private:
  static bool SDLCALL Watch(void* events, SDL_Event* event) {
    static_cast<WindowEvents*>(events)->Handle(*event);
    return true;
  }

  SDL_PropertiesID properties_ = 0;  // Unlike the window itself, safe on any thread.
  std::optional<WindowEvents> events_;
};

}  // namespace

std::unique_ptr<Window> MakeWindow() { return std::make_unique<SdlWindow>(); }

}  // namespace sarn::platform
