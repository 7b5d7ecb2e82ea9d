/*
 * Names and places the calling thread. On 8 processors the lower span is [0, 4) and the upper [4,
 * 7); with fewer than four, both pin calls leave the affinity alone.
 */
#include "platform/threads.h"

#include <sys/prctl.h>
#include <unistd.h>

#include "android/affinity.h"

namespace sarn::platform {

int64_t CurrentThreadId() { return gettid(); }

std::string CurrentThreadName() {
  // The kernel's limit for a thread name, its terminator included.
  char name[16] = {};
  prctl(PR_GET_NAME, name);
  return name;
}

void SetCurrentThreadName(const std::string& name) { prctl(PR_SET_NAME, name.c_str()); }

void LowerCurrentThreadPriority() {}

void PinToLowerProcessors() {
  const long count = ProcessorCount();
  if (count >= kFewestProcessorsToPin) SetAffinity(0, 0, count / 2);
}

void PinToUpperProcessors() {
  const ProcessorSpan upper = UpperProcessors(ProcessorCount());
  if (upper.end != 0) SetAffinity(0, upper.first, upper.end);
}

}  // namespace sarn::platform
