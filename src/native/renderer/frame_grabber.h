#pragma once

#include <array>
#include <optional>

#include "native/backend/backend.h"
#include "native/renderer/flicker_catch.h"
#include "native/renderer/picture_readback.h"
#include "native/renderer/replay_buffer.h"
#include "native/renderer/requests.h"
#include "native/renderer/screenshots.h"

namespace sarn::native {

// Reads presented frames back, once each, for whichever of the screenshots, the flicker catch and
// the replay buffer wants them. Costs nothing while none does. Render thread only.
class FrameGrabber {
 public:
  FrameGrabber(rhi::RenderDevice& device, Backend& backend, Requests& requests);

  // After the backend executed the frame, whose image has the bindless index `descriptor`.
  void Grab(rhi::RenderCommandList& list, uint32_t slot, uint64_t guest_frame, uint32_t descriptor);
  // Whether the slot's frame is a screenshot, for which the user is waiting.
  bool HasScreenshot(uint32_t slot) const { return pending_[slot] && pending_[slot]->screenshot; }
  // After the slot's fence, in frame order.
  void Deliver(uint32_t slot, AbSide side);

  void ServeReplayRequest(uint64_t guest_frame);

 private:
  struct Pending {
    uint64_t frame;
    bool screenshot;
    bool for_history;
    FrameStats stats;
    std::vector<DrawNote> notes;
  };

  rhi::RenderDevice& device_;
  Backend& backend_;
  Requests& requests_;
  std::optional<PictureReadback> readback_;
  std::array<std::optional<Pending>, kFrameSlots> pending_;
  Screenshots screenshots_;
  FlickerCatch flicker_;
  ReplayBuffer replay_;
};

}  // namespace sarn::native
