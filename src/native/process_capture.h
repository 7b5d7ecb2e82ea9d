// The one capture behind the exported hooks, as a renderer sees it. Usable during static
// initialisation and process exit.
#pragma once

#include "native/capture/renderer_link.h"

namespace sarn::native {

CaptureFeedback& ProcessCaptureFeedback();

// Null detaches; a consumer must outlive the calls that are under way. Without a consumer frames
// are captured and discarded.
void AttachPacketConsumer(PacketConsumer* consumer);

}  // namespace sarn::native
