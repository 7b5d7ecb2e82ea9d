// The diagnostic switches that are environment variables.
#pragma once

#include "platform/system.h"

namespace sarn {

using platform::EnvironmentValue;

// True for any value, the empty one included.
inline bool EnvironmentHas(const char* name) { return EnvironmentValue(name).has_value(); }

}  // namespace sarn
