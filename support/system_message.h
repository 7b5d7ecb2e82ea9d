// The operating system's own words for an error.
#pragma once

#include <cstdint>
#include <string>

namespace sarn {

// The system's message for an error number (GetLastError() on Windows, errno elsewhere), as one
// line: Windows ends its messages with a line end, which would split the line of a log.
std::string SystemMessage(uint32_t error);

}  // namespace sarn
