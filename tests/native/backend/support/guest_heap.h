#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace sarn::test {

// Guest physical memory for a test, in a run time that lasts as long as the process.
class GuestHeap {
 public:
  GuestHeap();
  GuestHeap(const GuestHeap&) = delete;
  ~GuestHeap();

  // The physical address of zeroed whole pages.
  uint32_t Allocate(uint32_t bytes);
  // Allocates and writes.
  uint32_t Store(std::span<const uint8_t> bytes);

  // The memory as the game sees it: the write watch notices what is written here.
  std::span<uint8_t> Bytes(uint32_t address, size_t size);
  void Write(uint32_t address, std::span<const uint8_t> bytes);

 private:
  std::vector<uint32_t> allocations_;
};

}  // namespace sarn::test
