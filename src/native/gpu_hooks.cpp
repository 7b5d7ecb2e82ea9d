// What the GPU plug-in's command processor reports while it skips rendering.
#include <quor/graphics/skip_rendering.h>

#include "base/guest_memory.h"
#include "native/capture/capture.h"
#include "native/process_capture.h"

using sarn::PhysicalMemory;
using sarn::native::ProcessCapture;

// The plug-in's write is handed on unchanged, and the value that OnWrite returns goes back to the
// plug-in.
uint32_t quor_skip_rendering_fence(uint32_t address, uint32_t value, uint32_t endian) {
  return ProcessCapture().fence_word().OnWrite(address, value, endian, PhysicalMemory::OfRuntime());
}

// An idle processor flushes the fence word, so a write held there does not have to wait for
// another one.
void quor_skip_rendering_idle() {
  ProcessCapture().fence_word().Flush(PhysicalMemory::OfRuntime());
}

void quor_skip_rendering_swap() { ProcessCapture().OnProcessorSwap(PhysicalMemory::OfRuntime()); }
