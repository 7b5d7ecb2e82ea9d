/*
 * Gives the overridden guest functions empty bodies, so calls cost little.
 */
#include <quor/ppc/context.h>

#include "sarn_hooks.h"

#define EMPTY_FUNCTION(address) \
  extern "C" void __imp__sub_##address(PPCContext&, uint8_t*) {}

SARN_FOR_EACH_OVERRIDE(EMPTY_FUNCTION)
