#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <variant>
#include <vector>

namespace sarn::native::menu {

// kAccept is Enter, kActivate Space and kNextWidget Tab.
enum class Key : int32_t { kUp, kDown, kLeft, kRight, kAccept, kActivate, kNextWidget };

struct MouseMove {
  float x, y;
};
struct MouseButton {
  int button;
  bool down;
};
struct MouseWheel {
  float notches;
};
struct KeyChange {
  Key key;
  bool down;
};
using Input = std::variant<MouseMove, MouseButton, MouseWheel, KeyChange>;

// Whether the menu is open, and the input on its way to the render thread. Any thread.
class MenuInput {
 public:
  static constexpr size_t kMaxQueued = 1024;

  bool IsOpen() const { return open_.load(std::memory_order_acquire); }
  // Opening forgets what was left over from the last time.
  void Toggle();
  void Close() { open_.store(false, std::memory_order_release); }

  // Dropped while the menu is closed or the queue is full.
  void Push(const Input& input);

  struct Batch {
    // The menu was opened since the previous batch: what was held when it closed is no longer.
    bool reopened = false;
    std::vector<Input> inputs;
  };
  Batch Take();

 private:
  std::atomic<bool> open_ = false;
  std::mutex mutex_;
  Batch queued_;
};

}  // namespace sarn::native::menu
