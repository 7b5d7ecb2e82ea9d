// What recompiled code and the run time share. Freestanding: the game library includes it too.
#pragma once

#include <stddef.h>
#include <stdint.h>

// The narrow members name the low bits: every host is little-endian.
union PPCRegister {
  uint64_t u64;
  int64_t s64;
  uint32_t u32;
  int32_t s32;
  uint16_t u16;
  uint8_t u8;
  double f64;
};

union alignas(16) PPCVRegister {
  uint32_t u32[4];
  float f32[4];
};

// The registers of one guest thread. Arguments go in r3 to r10 and f1, a result in r3; r1 is the
// stack pointer and lr the guest address that the current call returns to.
struct alignas(16) PPCContext {
  PPCRegister r0, r1, r2, r3, r4, r5, r6, r7, r8, r9, r10, r11, r12, r13, r14, r15;
  PPCRegister r16, r17, r18, r19, r20, r21, r22, r23, r24, r25, r26, r27, r28, r29, r30, r31;
  uint64_t lr;
  PPCRegister ctr;
  uint64_t xer;
  uint64_t msr;
  uint64_t fpscr;
  PPCRegister reserved;
  uint32_t cr[8];
  PPCRegister f0, f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, f13, f14, f15;
  PPCRegister f16, f17, f18, f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31;
  PPCVRegister v[128];
  uint8_t thread_state[48];  // Not registers: survives a save and restore of the rest.
};
static_assert(offsetof(PPCContext, thread_state) == 2640 && sizeof(PPCContext) == 2688);

// A recompiled guest function. `base` is the host address of guest address 0.
using PPCFunc = void(PPCContext& ctx, uint8_t* base);

namespace quor {
namespace system {
class KernelState;
}

struct PPCFuncMapping {
  uint32_t guest;
  PPCFunc* host;
};

// The recompiled image. The game library hands it out through
//   extern "C" const quor::PPCImageInfo* sarn_game_image_config();
struct PPCImageInfo {
  uint32_t code_base;
  uint32_t code_size;
  uint32_t image_base;
  uint32_t image_size;
  // Every function that can be an entry point or be called indirectly; ends with {0, nullptr}.
  const PPCFuncMapping* func_mappings;
  uint8_t needs_crt_heap;                          // 1 or 0.
  void (*on_runtime_ready)(system::KernelState*);  // May be null.
  uint64_t reserved;
};
static_assert(offsetof(PPCImageInfo, needs_crt_heap) == 24 &&
              offsetof(PPCImageInfo, on_runtime_ready) == 32 && sizeof(PPCImageInfo) == 48);

}  // namespace quor
