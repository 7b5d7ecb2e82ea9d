// Each function acts on the calling thread, and ignores a refusal by the system.
#pragma once

#include <cstdint>
#include <string>

namespace sarn::platform {

int64_t CurrentThreadId();
// At most 63 bytes of UTF-8.
std::string CurrentThreadName();
// Android keeps the first 15 bytes.
void SetCurrentThreadName(const std::string& name);

// For background work, on Windows. A phone's threads keep their priority.
void LowerCurrentThreadPriority();

// A phone numbers its slow cores first, and the last one belongs to the game's main thread. These
// do nothing on Windows or with fewer than four processors.
void PinToLowerProcessors();
void PinToUpperProcessors();

}  // namespace sarn::platform
