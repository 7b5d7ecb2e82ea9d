// The one capture behind the exported hooks. Usable during static initialisation and process exit.
#pragma once

#include "native/capture/renderer_link.h"

namespace sarn::native {

class Capture;

Capture& ProcessCapture();
CaptureFeedback& ProcessCaptureFeedback();

// Null detaches; a consumer must outlive the calls that are under way. Without a consumer frames
// are captured and discarded.
void AttachPacketConsumer(PacketConsumer* consumer);

}  // namespace sarn::native
