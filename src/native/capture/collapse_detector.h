#pragma once

#include <cstdint>

#include "native/packet/frame_packet.h"

namespace sarn::native {

// The vertex float constant that sizes the tree leaves.
inline constexpr uint32_t kLeafConstant = 232;

// Asks for one frame dump when every tree leaf has been drawn collapsed for 120 frames. Frames
// without leaves neither count nor break the run. Game's Direct3D thread only.
class CollapseDetector {
 public:
  void OnDraw(const DrawCommand& draw, const FramePacket& packet);
  void OnSwap(uint64_t frame);

 private:
  bool collapsed_seen_ = false;
  bool normal_seen_ = false;
  bool dump_requested_ = false;
  uint32_t count_ = 0;
};

}  // namespace sarn::native
