#pragma once

#include <quor/runtime.h>

#include "base/clock.h"

#include "native/capture/renderer_link.h"
#include "native/process_capture.h"
#include "standin/game/d3d/direct3d.h"

namespace sarn::test {

// The synthetic game's Direct3D on a run time of its own, calling the real hooks, behind which
// stands a capture that has seen nothing yet. One at a time.
class HookedGame {
 public:
  // With a GPU, the plug-in's command processor follows the ring on its own thread. The capture
  // waits at GPU fences on `clock`.
  explicit HookedGame(bool with_gpu = false, Clock& clock = Clock::Steady());

  game::Direct3D* operator->() { return &d3d_; }
  game::Guest guest() const { return d3d_.guest(); }
  const quor::memory::Memory& memory() const { return *runtime_.memory(); }

 private:
  game::Guest SetUp(bool with_gpu, Clock& clock);

  quor::Runtime runtime_;
  PPCContext ctx_{};
  game::Direct3D d3d_;
};

}  // namespace sarn::test
