#include <SDL3/SDL.h>
#include <quor/cvar.h>
#include <quor/logging.h>
#include <quor/message_box.h>
#include <quor/ui/window.h>
#include <quor/ui/windowed_app_context.h>

#include <cstdio>
#include <future>
#include <utility>

#include "standin/sdk/src/core/log.h"

namespace quor {
namespace ui {

bool WindowedAppContext::CallInUIThreadDeferred(std::function<void()> function) {
  std::unique_lock lock(mutex_);
  if (closed_) return false;
  pending_.push_back(std::move(function));
  lock.unlock();
  WakeUIThread();
  return true;
}

bool WindowedAppContext::CallInUIThread(std::function<void()> function) {
  if (!IsInUIThread()) return CallInUIThreadDeferred(std::move(function));
  if (closed_) return false;
  function();
  return true;
}

bool WindowedAppContext::CallInUIThreadSynchronous(std::function<void()> function) {
  const auto task = std::make_shared<std::packaged_task<void()>>(std::move(function));
  const std::future<void> done = task->get_future();
  if (!CallInUIThread([task] { (*task)(); })) return false;
  done.wait();
  return true;
}

void WindowedAppContext::ExecutePendingFunctionsFromUIThread(bool is_final) {
  std::unique_lock lock(mutex_);
  closed_ |= is_final;
  // Only those that are there now: a function that posts itself again must not starve the loop.
  for (size_t left = pending_.size(); left > 0 && !pending_.empty(); --left) {
    std::function<void()> function = std::move(pending_.front());
    pending_.pop_front();
    lock.unlock();
    std::exchange(function, nullptr)();  // Also destroyed without the lock: its captures may post.
    lock.lock();
  }
}

SDLWindowedAppContext::~SDLWindowedAppContext() {
  ExecutePendingFunctionsFromUIThread(true);
  if (wake_event_ != 0) SDL_Quit();
  FlushLogging();
}

bool SDLWindowedAppContext::Initialize() {
  // An application may show a window of its own and keep this one hidden.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
#ifdef SDL_PLATFORM_WINDOWS
  // Wine's XInput runs into its own unmapped code when it is unloaded, as SDL_Quit() would do. A
  // reference that is never given back keeps it loaded until the process ends.
  SDL_LoadObject("XInput1_4.dll");
#endif
  // Says that the program started, also when nothing else is ever logged.
  log::Info("starting SDL");
  if (!SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMEPAD)) {
    log::Error(fmt::format("SDL did not start: {}", SDL_GetError()));
    return false;
  }
  wake_event_ = SDL_RegisterEvents(1);
  return true;
}

int SDLWindowedAppContext::RunMainMessageLoop() {
  constexpr int kFrameMilliseconds = 16;
  uint64_t next_frame = 0;
  for (ExecutePendingFunctionsFromUIThread(false); !HasQuitFromUIThread();
       ExecutePendingFunctionsFromUIThread(false)) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, kFrameMilliseconds)) {
      // SDL reports the buttons of open gamepads only, and closes them when it quits.
      if (event.type == SDL_EVENT_GAMEPAD_ADDED) SDL_OpenGamepad(event.gdevice.which);
      for (Window* window : Window::OpenWindows()) window->HandleEvent(event);
    }
    if (SDL_GetTicks() < next_frame) continue;
    next_frame = SDL_GetTicks() + kFrameMilliseconds;
    for (Window* window : Window::OpenWindows()) window->Paint();
    FlushLogging();
  }
  return 0;
}

void SDLWindowedAppContext::WakeUIThread() {
  if (wake_event_ == 0) return;
  SDL_Event event{};
  event.type = wake_event_;
  // SDL_PushEvent would wait for the event watches, which may want a lock that the caller holds.
  SDL_PeepEvents(&event, 1, SDL_ADDEVENT, 0, 0);
}

}  // namespace ui

void ShowSimpleMessageBox(SimpleMessageBoxType type, std::string_view text) {
  const std::string message(text);
  std::fprintf(stderr, "[message box] %s\n", message.c_str());
  std::fflush(stderr);
  if (cvar::GetFlagByName("headless") == "true") return;
  constexpr SDL_MessageBoxFlags kFlags[] = {SDL_MESSAGEBOX_INFORMATION, SDL_MESSAGEBOX_WARNING,
                                            SDL_MESSAGEBOX_ERROR};
  SDL_ShowSimpleMessageBox(kFlags[static_cast<int>(type)], "quorlink", message.c_str(), nullptr);
}

}  // namespace quor
