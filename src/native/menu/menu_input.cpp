/*
 * Carries input between threads in batches: Push() appends under the mutex while the menu is open,
 * and Take() swaps the whole queue out, leaving an empty one behind.
 */
#include "native/menu/menu_input.h"

#include <utility>

namespace sarn::native::menu {

void MenuInput::Toggle() {
  std::lock_guard lock(mutex_);
  const bool open = !IsOpen();
  if (open) queued_ = {.reopened = true};
  open_.store(open, std::memory_order_release);
}

void MenuInput::Push(const Input& input) {
  if (!IsOpen()) return;
  std::lock_guard lock(mutex_);
  if (queued_.inputs.size() < kMaxQueued) queued_.inputs.push_back(input);
}

MenuInput::Batch MenuInput::Take() {
  std::lock_guard lock(mutex_);
  return std::exchange(queued_, {});
}

}  // namespace sarn::native::menu
