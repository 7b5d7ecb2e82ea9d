/*
 * Hands out guest physical memory to tests from one run time, started on first use, and frees a
 * heap's allocations when that heap is destroyed. Callers work with physical addresses, while the
 * list kept for freeing holds the addresses the allocator returned.
 */
#include "tests/native/backend/support/guest_heap.h"

#include <quor/runtime.h>

#include <algorithm>
#include <stdexcept>

namespace sarn::test {
namespace {

// The write watch attaches to one run time for good.
quor::memory::Memory& Memory() {
  static quor::Runtime* const runtime = [] {
    auto* created = new quor::Runtime;
    created->Setup({}, {});
    return created;
  }();
  // The static is already set when this throws, so a later call throws again and does not start a
  // second run time.
  if (!runtime->memory()) throw std::runtime_error("no guest memory");
  return *runtime->memory();
}

}  // namespace

GuestHeap::GuestHeap() { Memory(); }

GuestHeap::~GuestHeap() {
  for (const uint32_t allocation : allocations_) Memory().Free(allocation);
}

uint32_t GuestHeap::Allocate(uint32_t bytes) {
  const uint32_t allocation = Memory().AllocatePhysical(bytes);
  if (allocation == 0) throw std::runtime_error("out of guest memory");
  allocations_.push_back(allocation);
  return Memory().GetPhysicalAddress(allocation);
}

uint32_t GuestHeap::Store(std::span<const uint8_t> bytes) {
  const uint32_t address = Allocate(static_cast<uint32_t>(bytes.size()));
  Write(address, bytes);
  return address;
}

std::span<uint8_t> GuestHeap::Bytes(uint32_t address, size_t size) {
  return {Memory().TranslateVirtual(quor::guest::kWindowA + address), size};
}

void GuestHeap::Write(uint32_t address, std::span<const uint8_t> bytes) {
  std::ranges::copy(bytes, Bytes(address, bytes.size()).begin());
}

}  // namespace sarn::test
