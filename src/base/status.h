// The run time's status values, as the host judges them.
#pragma once

#include <quor/status.h>

namespace sarn {

// Either of the two top bits marks a failure: 0x40000000 and above.
bool IsFailure(quor::Status status);

}  // namespace sarn
