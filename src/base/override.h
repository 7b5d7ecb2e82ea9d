// Guest function overrides. The game library's calls of sub_<address> bind to the host's export of
// that name; the game's own implementation is __imp__sub_<address>, and every override calls it
// exactly once:
//
//   SARN_OVERRIDE(827B5878) {
//     Prepare(ctx.r3.u32);
//     __imp__sub_827B5878(ctx, base);
//   }
//
// The address must also stand in src/overrides.txt, from which the export lists are made.
#pragma once

#include <quor/ppc/context.h>

#define SARN_IMPORT_GUEST_FUNCTION(address) extern "C" PPCFunc __imp__sub_##address

#define SARN_OVERRIDE(address)         \
  SARN_IMPORT_GUEST_FUNCTION(address); \
  extern "C" void sub_##address(PPCContext& ctx, uint8_t* base)
