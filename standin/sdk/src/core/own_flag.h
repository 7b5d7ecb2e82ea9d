#pragma once

#include <quor/cvar.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace quor::cvar {

// A cvar of the run time or the plug-in: a bool, a number or a string. Any thread.
class OwnFlag {
 public:
  OwnFlag(const char* name, FlagType type, const char* default_text, const char* category,
          const char* help);
  ~OwnFlag();
  OwnFlag(const OwnFlag&) = delete;
  OwnFlag& operator=(const OwnFlag&) = delete;

  // For every type but kString.
  int64_t number() const { return number_; }

 private:
  bool Parse(FlagType type, std::string_view text);

  std::atomic<int64_t> number_ = 0;
  std::string text_;  // Only the registry reads and writes it.
  std::string name_;  // Empty when the registry refused it.
};

}  // namespace quor::cvar
