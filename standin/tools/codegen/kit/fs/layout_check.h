// The library is compiled on the player's computer and the host elsewhere, by another compiler:
// what they share must come out the same on every target.
#pragma once

#include "sarn_pch.h"

static_assert(sizeof(void*) == 8 && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
static_assert(alignof(PPCContext) == 16 && offsetof(PPCContext, r3) == 24);
static_assert(sizeof(quor::PPCFuncMapping) == 16);
