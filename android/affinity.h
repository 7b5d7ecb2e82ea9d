#pragma once

#include <sched.h>
#include <unistd.h>

namespace sarn::platform {

inline constexpr long kFewestProcessorsToPin = 4;

inline long ProcessorCount() { return sysconf(_SC_NPROCESSORS_CONF); }

// Processors [first, end).
struct ProcessorSpan {
  long first = 0;
  long end = 0;
  bool operator==(const ProcessorSpan&) const = default;
};

// Those of the renderer's threads, of `count`: the upper half but the last processor, which the
// game's main thread takes. None when there are too few to share.
inline ProcessorSpan UpperProcessors(long count) {
  if (count < kFewestProcessorsToPin) return {};
  return {count / 2, count - 1};
}

// Restricts a thread (0: the calling one) to the processors from `first` up to, not including,
// `end`.
inline bool SetAffinity(pid_t thread, long first, long end) {
  cpu_set_t processors;
  CPU_ZERO(&processors);
  for (long i = first; i < end && i < CPU_SETSIZE; ++i) CPU_SET(i, &processors);
  return sched_setaffinity(thread, sizeof processors, &processors) == 0;
}

}  // namespace sarn::platform
