#pragma once

#include <cstdint>

#include "base/guest_memory.h"
#include "native/backend/frame/bound_state.h"
#include "native/backend/frame/frame.h"
#include "native/backend/frame/frame_slot.h"
#include "native/backend/frame/pass_log.h"
#include "native/backend/frame/pass_timer.h"
#include "native/backend/frame/statistics.h"

namespace sarn::test {

// What a Frame borrows besides its slot, for a test that records into one without a backend.
class BareFrame {
 public:
  explicit BareFrame(rhi::RenderDevice& device) : timer_(device) {}

  native::Frame For(rhi::RenderCommandList& list, uint64_t number, native::FrameSlot& slot) {
    return {list,        number,       0,      {},      PhysicalMemory::OfRuntime(),
            slot.upload, slot.retired, bound_, passes_, timer_,
            stats_,      period_};
  }

 private:
  native::BoundState bound_;
  native::PassLog passes_{false};
  native::PassTimer timer_;
  native::FrameStats stats_;
  native::PeriodStats period_;
};

}  // namespace sarn::test
