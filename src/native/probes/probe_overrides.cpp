#include "base/override.h"
#include "native/probes/d3d_probe.h"
#include "probe_list.h"

namespace sarn::native {
namespace {

// Out of line, so that a probe that is off needs no stack frame: a load, a branch and a jump.
[[gnu::noinline, gnu::cold]] void CountAndCall(PPCContext& ctx, uint8_t* base, int slot,
                                               uint32_t address, PPCFunc* implementation) {
  Probes()[slot].Hit(address, ctx, base);
  implementation(ctx, base);
}

}  // namespace

#define SARN_PROBE(slot, address)                                              \
  SARN_OVERRIDE(address) {                                                     \
    if (SARN_GET(sarn_d3d_probe)) {                                            \
      return CountAndCall(ctx, base, slot, 0x##address, __imp__sub_##address); \
    }                                                                          \
    __imp__sub_##address(ctx, base);                                           \
  }

SARN_FOR_EACH_PROBE(SARN_PROBE)

}  // namespace sarn::native
