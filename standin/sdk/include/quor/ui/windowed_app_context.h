// The UI thread, which is the one that constructs the context, and its message loop.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace quor::ui {

class WindowedAppContext {
 public:
  virtual ~WindowedAppContext() = default;

  bool IsInUIThread() const { return std::this_thread::get_id() == ui_thread_; }

  // Any thread. Functions run in the order they were posted. All three return false, without
  // running the function, once the context takes no more work.
  bool CallInUIThreadDeferred(std::function<void()> function);
  // On the UI thread this runs the function at once.
  bool CallInUIThread(std::function<void()> function);
  // Returns after the function ran.
  bool CallInUIThreadSynchronous(std::function<void()> function);

  // With `is_final`, the context takes no more work afterwards.
  void ExecutePendingFunctionsFromUIThread(bool is_final);
  void QuitFromUIThread() { quit_ = true; }
  bool HasQuitFromUIThread() const { return quit_; }

 protected:
  // Any thread: makes the message loop look at the pending functions.
  virtual void WakeUIThread() = 0;

 private:
  const std::thread::id ui_thread_ = std::this_thread::get_id();
  bool quit_ = false;

  std::mutex mutex_;
  std::deque<std::function<void()>> pending_;
  bool closed_ = false;
};

class SDLWindowedAppContext final : public WindowedAppContext {
 public:
  SDLWindowedAppContext() = default;
  ~SDLWindowedAppContext() override;

  // Starts SDL's video and gamepad support.
  bool Initialize();
  // Delivers events and runs posted functions until QuitFromUIThread. Returns 0.
  int RunMainMessageLoop();

 private:
  void WakeUIThread() override;

  uint32_t wake_event_ = 0;  // 0 until initialised.
};

}  // namespace quor::ui
