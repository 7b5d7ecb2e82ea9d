// Evidence about a draw, for finding out why a frame went wrong.
#pragma once

#include "native/backend/frame/draw_note.h"
#include "native/backend/frame/frame.h"
#include "native/packet/frame_packet.h"

namespace sarn::native {

// Counts the draw in the frame's statistics when the game changed its data after capture hashed it.
void CheckDrawData(Frame& frame, const DrawCommand& draw);

// `before` and `after` are the frame's counters on either side of the draw.
DrawNote MakeDrawNote(const FramePacket& packet, const DrawCommand& draw, const FrameStats& before,
                      const FrameStats& after);

}  // namespace sarn::native
