#pragma once

#include <sched.h>
#include <unistd.h>

namespace sarn::platform {

inline constexpr long kFewestProcessorsToPin = 4;

inline long ProcessorCount() { return sysconf(_SC_NPROCESSORS_CONF); }

// Restricts a thread (0: the calling one) to the processors from `first` up to, not including,
// `end`.
inline bool SetAffinity(pid_t thread, long first, long end) {
  cpu_set_t processors;
  CPU_ZERO(&processors);
  for (long i = first; i < end && i < CPU_SETSIZE; ++i) CPU_SET(i, &processors);
  return sched_setaffinity(thread, sizeof processors, &processors) == 0;
}

}  // namespace sarn::platform
