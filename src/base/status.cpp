/*
 * Judges a status by one threshold: 0x3FFFFFFF is no failure, 0x40000000 is.
 */
#include "base/status.h"

namespace sarn {

bool IsFailure(quor::Status status) { return status >= 0x40000000; }

}  // namespace sarn
