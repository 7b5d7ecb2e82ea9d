#pragma once

#include <atomic>

namespace sarn::native {

// Raised on any thread and served once, by the render thread.
class Request {
 public:
  void Raise() { raised_ = true; }
  bool Take() { return raised_.exchange(false); }

 private:
  std::atomic<bool> raised_ = false;
};

struct Requests {
  Request screenshot;
  Request dump;
  Request replay;
};

}  // namespace sarn::native
