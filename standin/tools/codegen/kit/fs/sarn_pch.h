// What every source of the game library may rely on. There is no standard library.
#pragma once

#include <quor/ppc/context.h>
#include <quor/ppc/guest_abi.h>

#include "sarn_hooks.h"
