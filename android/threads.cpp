#include "platform/threads.h"

#include <sched.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace sarn::platform {
namespace {

constexpr long kFewestProcessorsToPin = 4;

void PinTo(long first, long end) {
  cpu_set_t processors;
  CPU_ZERO(&processors);
  for (long i = first; i < end && i < CPU_SETSIZE; ++i) CPU_SET(i, &processors);
  sched_setaffinity(0, sizeof processors, &processors);
}

}  // namespace

int64_t CurrentThreadId() { return gettid(); }

std::string CurrentThreadName() {
  char name[16] = {};
  prctl(PR_GET_NAME, name);
  return name;
}

void SetCurrentThreadName(const std::string& name) { prctl(PR_SET_NAME, name.c_str()); }

void LowerCurrentThreadPriority() {}

void PinToLowerProcessors() {
  const long count = sysconf(_SC_NPROCESSORS_CONF);
  if (count >= kFewestProcessorsToPin) PinTo(0, count / 2);
}

void PinToUpperProcessors() {
  const long count = sysconf(_SC_NPROCESSORS_CONF);
  if (count >= kFewestProcessorsToPin) PinTo(count / 2, count - 1);
}

}  // namespace sarn::platform
