#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "native/backend/frame/backend_client.h"
#include "native/backend/frame/frame.h"
#include "native/backend/targets/render_passes.h"
#include "native/packet/commands.h"

namespace sarn::native {

// Runs the game's occlusion queries, one at a time and at most 1024 in a frame. Does nothing unless
// the game depends on this renderer. A query begins and ends outside render passes, so each of
// those ends the open pass. Render thread only.
class OcclusionQueries {
 public:
  OcclusionQueries(const DeviceObjects& objects, RenderPasses& passes);

  void Query(Frame& frame, const QueryCommand& command);

  // Runs work whose own draws, such as a resolve's copy or a drawn clear, are not the game's to
  // count. The open query is ended around it and resumed in a new one, whose count is added to the
  // one before.
  template <typename Work>
  void Uncounted(Frame& frame, const Work& work) {
    const bool was_counting = EndCount(frame);
    work();
    if (was_counting) BeginCount(frame, {slots_[frame.slot].counts.back().query, 0, true});
  }

  // A query that is still open publishes nothing.
  void FinishFrame(Frame& frame) { EndCount(frame); }

  // While a query runs, before a pass on targets of this scale begins. Only single-sample targets
  // are scaled, and each part of a query counts its samples by the scale of its passes.
  void PassBegins(Frame& frame, float scale);

  // After the slot's fence: publishes the count of every query that the game ended, in guest
  // samples.
  void Collect(uint32_t slot, BackendClient& client);

 private:
  // One query of the pool.
  struct Count {
    uint32_t query = 0;
    uint32_t serial = 0;   // 0 unless the game ended its query here.
    bool resumed = false;  // Adds to the count before it.
    float pixel_area = 0;  // Host samples per guest sample; 0 until a pass begins in it.
  };
  struct Slot {
    std::unique_ptr<rhi::RenderQueryPool> pool;
    std::vector<Count> counts;
  };

  void BeginCount(Frame& frame, const Count& count);
  // False when none was running.
  bool EndCount(Frame& frame);

  RenderPasses& passes_;
  std::array<Slot, kFrameSlots> slots_;
};

}  // namespace sarn::native
