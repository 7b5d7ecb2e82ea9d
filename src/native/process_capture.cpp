#include "native/process_capture.h"

#include <quor/graphics/skip_rendering.h>

#include "native/capture/capture.h"

namespace sarn::native {

// Never destroyed: guest threads may still be inside a hook while the process exits.
Capture& ProcessCapture() {
  static Capture& capture = *new Capture(quor_shader_float_constant_bitmap, Clock::Steady());
  return capture;
}

CaptureFeedback& ProcessCaptureFeedback() { return ProcessCapture(); }

void AttachPacketConsumer(PacketConsumer* consumer) { ProcessCapture().Attach(consumer); }

}  // namespace sarn::native
