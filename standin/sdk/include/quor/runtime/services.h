// What recompiled code needs of the machine. Thread-safe.
#pragma once

#include <quor/ppc/context.h>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <unordered_map>

namespace quor {
namespace runtime {

class MMIOHandler {
 public:
  struct Range {
    uint32_t bytes;
    std::function<uint32_t(uint32_t address)> load;
    std::function<void(uint32_t address, uint32_t value)> store;
  };

  // Never null.
  static MMIOHandler* global_handler();

  void RegisterRange(uint32_t base, Range range);
  void UnregisterRange(uint32_t base);

  // False when no range takes the address.
  bool CheckLoad(uint32_t address, uint32_t* value);
  bool CheckStore(uint32_t address, uint32_t value);

 private:
  const Range* Find(uint32_t address) const;

  std::mutex mutex_;
  std::map<uint32_t, Range> ranges_;
};

// Guest address to host function. Filled before the first guest thread runs.
class FunctionDispatcher {
 public:
  void Register(uint32_t address, PPCFunc* function) { functions_[address] = function; }
  // Null for an unknown address.
  PPCFunc* Find(uint32_t address) const;

 private:
  std::unordered_map<uint32_t, PPCFunc*> functions_;
};

// Never null: an unknown address is logged and gives a function that does nothing.
PPCFunc* ResolveIndirectFunction(uint32_t address);

}  // namespace runtime

namespace chrono {
class Clock {
 public:
  // Monotonic, at guest::kTimebaseFrequency.
  static uint64_t QueryGuestTickCount();
};
}  // namespace chrono

namespace thread {
class global_critical_region {
 public:
  static std::recursive_mutex& mutex();
};
}  // namespace thread

}  // namespace quor
