#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace sarn::native {

// Remembers for each page of guest physical memory when it was last written, in epochs that count
// reported writes. OnWrite() may run on any thread at any time; the rest is for one thread.
// Lock-free. A write that races with Watch() can make a range look changed, never unchanged.
class PageWatch {
 public:
  // Has the next write to each page of a page-aligned range reported to OnWrite().
  using Arm = std::function<void(uint32_t address, uint32_t bytes)>;

  struct Stats {
    uint64_t faults = 0;
    uint64_t pages = 0;
  };

  explicit PageWatch(Arm arm);

  // Arms the range and returns the epoch to give to Clean(). 0, meaning not watched, for a range
  // that is empty, begins below 16 MiB or leaves memory, and until the first write is reported.
  uint64_t Watch(uint32_t address, uint32_t bytes);
  // No page of the range was written since Watch() returned the epoch.
  bool Clean(uint32_t address, uint32_t bytes, uint64_t epoch) const;
  // Some page of the range is not armed.
  bool Pending(uint32_t address, uint32_t bytes) const;
  // The host itself wrote the range, which nobody reports.
  void Touch(uint32_t address, uint32_t bytes);

  void OnWrite(uint32_t physical_address, uint32_t bytes);

  // The counts since the last call.
  Stats TakeStats();

 private:
  bool IsArmed(uint32_t page) const;
  void Stamp(uint32_t first_page, uint32_t end_page);

  Arm arm_;
  std::vector<std::atomic<uint64_t>> page_epochs_;
  std::vector<std::atomic<uint64_t>> armed_bits_;
  std::atomic<uint64_t> epoch_ = 0;
  std::atomic<uint64_t> faults_ = 0;
  std::atomic<uint64_t> pages_ = 0;
};

}  // namespace sarn::native
