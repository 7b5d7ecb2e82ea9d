// Linux only.
#pragma once

#include <sys/types.h>

#include <fstream>
#include <string>

namespace sarn::test {

// Whether the thread of this process sleeps, as one that waits for a lock or a condition does.
inline bool ThreadSleeps(pid_t thread) {
  std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The state follows the name, which is in parentheses.
  const size_t name_end = line.rfind(')');
  return name_end != std::string::npos && name_end + 2 < line.size() && line[name_end + 2] == 'S';
}

}  // namespace sarn::test
