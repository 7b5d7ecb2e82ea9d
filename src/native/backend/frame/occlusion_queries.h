#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "native/backend/backend_client.h"
#include "native/backend/frame/frame.h"
#include "native/packet/commands.h"

namespace sarn::native {

// Runs the game's occlusion queries, one at a time and at most 1024 in a frame. Does nothing unless
// the game depends on this renderer. Render thread only.
class OcclusionQueries {
 public:
  explicit OcclusionQueries(const DeviceObjects& objects);

  void Query(Frame& frame, const QueryCommand& command);
  // A query that is still open publishes nothing.
  void FinishFrame(Frame& frame) { EndOpenQuery(frame); }

  // After the slot's fence: publishes the count of every query that the game ended, in guest
  // samples.
  void Collect(uint32_t slot, BackendClient& client);

 private:
  struct PendingQuery {
    uint32_t query = 0;
    uint32_t serial = 0;  // 0 until it is ended.
  };
  struct Slot {
    std::unique_ptr<rhi::RenderQueryPool> pool;
    std::vector<PendingQuery> pending;  // By index in the pool.
  };

  void EndOpenQuery(Frame& frame);

  const float pixel_area_;  // Host pixels per guest pixel.
  std::array<Slot, kFrameSlots> slots_;
  bool open_ = false;  // The last pending query of the frame's slot.
};

}  // namespace sarn::native
