#pragma once

#include <cstdint>

#include "native/packet/frame_packet.h"

namespace sarn::native {

// A packet was written by another thread, a frame ago, and is larger than the processor's caches:
// without this, recording a draw mostly waits for memory. Call it before recording draw `index`.
void PrefetchDrawsAfter(const FramePacket& packet, uint32_t index);

}  // namespace sarn::native
