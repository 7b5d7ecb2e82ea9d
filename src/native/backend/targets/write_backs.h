#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "native/backend/targets/guest_layout.h"

namespace sarn::native {

// Brings small resolves back into guest memory, where the game's own code reads them. They land
// once their frame has finished on the GPU, unsynchronised with the game as on the console.
// Render thread only.
class WriteBacks {
 public:
  WriteBacks(rhi::RenderDevice& device, RenderPasses& passes, ResolvedTextures& resolved,
             GuestLayoutWriter& writer)
      : device_(device), passes_(passes), resolved_(resolved), writer_(writer) {}

  // After a colour resolve. Silently drops a texture that is large, has no guest layout, leaves
  // guest memory or finds the frame's staging buffer full. `keep_pass_open` defers the conversion
  // to the end of the frame whatever the settings say.
  void QueueWriteback(Frame& frame, ResolvedTexture& texture, bool keep_pass_open);
  // After the frame's last command.
  void FinishFrame(Frame& frame);
  // After the slot's fence.
  void FrameComplete(uint32_t slot, PhysicalMemory memory);

 private:
  struct Writeback {
    ResolvedTexture* texture;
    GuestLayout layout;
    uint64_t offset;  // In the staging buffer.
    bool deferred;
  };
  struct Slot {
    AddressedBuffer staging;
    uint64_t used = 0;
    std::vector<Writeback> writebacks;  // In the order in which they must land.
  };

  rhi::RenderDevice& device_;
  RenderPasses& passes_;
  ResolvedTextures& resolved_;
  GuestLayoutWriter& writer_;
  std::array<Slot, kFrameSlots> slots_;
  bool defer_ = false;
};

}  // namespace sarn::native
