#pragma once

#include <sys/types.h>

#include <optional>

#include "base/worker.h"

namespace sarn {

// Keeps the game's main thread on the last processor, a phone's prime core, while the cvar
// sarn_android_main_prime is on. The run time creates that thread, so it is found by its name.
class MainThreadPinner {
 public:
  // Polls on a thread of its own; there is none on a device with three processors or fewer.
  static Worker Start(long processors);

  explicit MainThreadPinner(long processors) : processors_(processors) {}

  // Applies the cvar if it has changed. Whatever fails is tried again at the next call.
  void Poll();

 private:
  long processors_;
  pid_t thread_ = 0;
  std::optional<bool> pinned_;
};

}  // namespace sarn
