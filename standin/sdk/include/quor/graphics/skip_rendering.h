// What the GPU plug-in and the host call in each other.
#pragma once

#include <quor/ppc/context.h>

#include <cstdint>

extern "C" {

// Exported by the host; called on the command processor's thread while gpu_skip_rendering is on.

// Before a fence write to a physical address. The returned value is written instead.
uint32_t quor_skip_rendering_fence(uint32_t address, uint32_t value, uint32_t endian);
// Each time the command processor runs out of work.
void quor_skip_rendering_idle();
// At each guest swap. May block.
void quor_skip_rendering_swap();
// The game threads that are waiting for a GPU fence.
uint32_t quor_skip_rendering_gpu_waiters();

// Exported by the plug-in; any thread.

// Has the command processor catch up with everything submitted so far.
void quor_skip_rendering_wake(PPCContext& ctx, uint8_t* base);
// Sets bit i % 64 of bits[i / 64] for each float constant i that the shader reads. False when the
// microcode is not understood.
bool quor_shader_float_constant_bitmap(bool pixel, const uint8_t* microcode, uint32_t dword_count,
                                       uint64_t bits[4]);
}
