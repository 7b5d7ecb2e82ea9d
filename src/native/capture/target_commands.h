// Clears and resolves. Game's Direct3D thread only.
#pragma once

#include <cstdint>

#include "native/capture/guest_device.h"
#include "native/packet/frame_packet.h"

namespace sarn::native {

struct ClearCall {
  uint32_t flags = 0;
  uint32_t color = 0;
  float depth = 0;
  uint32_t stencil = 0;
  uint32_t rect_count = 0;
  uint32_t rects = 0;  // Guest address; 0: the whole target.
};

// Pointers are guest addresses, and each may be 0.
struct ResolveCall {
  uint32_t flags = 0;
  uint32_t src_rect = 0;
  uint32_t dest_texture = 0;
  uint32_t dest_point = 0;
  uint32_t dest_level = 0;
  uint32_t dest_slice = 0;
  uint32_t clear_color = 0;
  float clear_depth = 0;
};

// Records a clear with the registers as the game's Clear left them, and logs the first few that
// changed the surfaces on the way.
class ClearRecorder {
 public:
  void BeforeGameClears(const GuestDevice& device);
  // Drops a clear whose rectangles cannot be read.
  void Record(FramePacket& packet, const GuestDevice& device, const ClearCall& call);

 private:
  void LogSurfaceChange(const GuestDevice& device, uint32_t flags);

  uint32_t surface_before_ = 0;
  uint32_t depth_before_ = 0;
  uint32_t logged_ = 0;
};

// Drops a resolve whose rectangle, point, colour or texture cannot be read.
void RecordResolve(FramePacket& packet, const GuestDevice& device, const ResolveCall& call);

}  // namespace sarn::native
