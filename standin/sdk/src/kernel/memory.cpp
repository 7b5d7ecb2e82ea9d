/*
 * Provides the guest's address space: one reserved host range in which a single physical block
 * appears through three windows. Two first-fit allocators hand out virtual and physical ranges
 * under one mutex; virtual pages are committed as they are allocated. A write watch makes chosen
 * physical pages read-only, so that the first write faults, travels through g_watch to the
 * listeners and then finds the page writable. The fault handler knows one watch, so only one
 * Memory can exist at a time.
 */
#include <quor/memory.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <bitset>
#include <cstring>
#include <list>
#include <map>
#include <mutex>
#include <optional>

#include "standin/sdk/src/os/os.h"
#include "support/bytes.h"

namespace quor::memory {
namespace {

using namespace guest;
using sarn::AlignUp;

// WriteWatch::OnFault relies on these lying back to back, one kPhysicalSize apart, in this order.
constexpr uint32_t kWindows[] = {kWindowA, kWindowC, kWindowE};
constexpr uint32_t kPhysicalPages = kPhysicalSize / kPageSize;
constexpr uint32_t kFirstAllocatedPhysicalAddress = 16 << 20;
// The hole after the last window catches accesses that run off the end of the guest's space.
constexpr size_t kReservedBytes = (size_t{1} << 32) + 0x10000;

// The last window starts kWindowEHostOffset bytes into the physical block and is shorter by as
// much, so it ends where the block ends.
constexpr Heap kHeaps[] = {
    {kVirtualHeapBase, kVirtualHeapSize, 0, false},
    {kImageBase, kImageSize, 0, false},
    {kWindowA, kPhysicalSize, 0, true},
    {kWindowC, kPhysicalSize, 0, true},
    {kWindowE, kPhysicalSize - kWindowEHostOffset, kWindowEHostOffset, true},
};

// First fit.
class RangeAllocator {
 public:
  RangeAllocator(uint32_t begin, uint32_t end) : begin_(begin), end_(end) {}

  // Walks the used ranges in address order and takes the first gap that fits. With 0x1000 to
  // 0x2000 used and a begin of 0, 0x1000 bytes go to 0, but 0x2000 bytes go to 0x2000. Sums are
  // 64-bit so that they can't wrap. `bytes` isn't 0, which both callers ensure: an empty range
  // could share its start with another.
  std::optional<uint32_t> Allocate(uint64_t bytes, uint32_t alignment) {
    uint64_t start = AlignUp<uint64_t>(begin_, alignment);
    for (const auto& [address, size] : used_) {
      if (start + bytes <= address) break;
      start = AlignUp<uint64_t>(uint64_t{address} + size, alignment);
    }
    if (start + bytes > end_) return std::nullopt;
    return used_.emplace(static_cast<uint32_t>(start), static_cast<uint32_t>(bytes)).first->first;
  }

  // The size of what was freed.
  std::optional<uint32_t> Free(uint32_t address) {
    // Only the start of a range is found; an address inside one, or one already freed, yields
    // nothing.
    const auto node = used_.extract(address);
    return node ? std::optional(node.mapped()) : std::nullopt;
  }

 private:
  uint32_t begin_;
  uint32_t end_;
  std::map<uint32_t, uint32_t> used_;
};

// Reports the first write to an armed page by making it read-only in every window.
class WriteWatch {
 public:
  explicit WriteWatch(uint8_t* base) : base_(base) {}

  void* Add(Memory::PhysicalMemoryInvalidationCallback callback, void* context) {
    const std::lock_guard lock(mutex_);
    // List nodes don't move, so the listener's own address serves as its handle.
    return &listeners_.emplace_back(Listener{callback, context});
  }

  void Remove(void* handle) {
    const std::lock_guard lock(mutex_);
    listeners_.remove_if([handle](const Listener& listener) { return &listener == handle; });
  }

  void Arm(uint32_t address, uint32_t length) {
    const std::lock_guard lock(mutex_);
    if (!SetArmed(address, length, true)) GiveUp();
  }

  // An address below the first window wraps to a huge offset, so one comparison rejects both
  // sides. The remainder drops the window: with 4 KiB pages, kPhysicalSize + 0x5010 is page 5.
  bool OnFault(const uint8_t* address) {
    const uintptr_t offset =
        reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(base_ + kWindowA);
    if (offset >= std::size(kWindows) * kPhysicalSize) return false;
    const uint32_t page = static_cast<uint32_t>(offset % kPhysicalSize / kPageSize);
    const std::lock_guard lock(mutex_);
    // Not armed: another thread faulted on the same page and came first.
    if (armed_[page] && !ReportAndDisarm(page * kPageSize, kPageSize)) GiveUp();
    return true;
  }

 private:
  struct Listener {
    Memory::PhysicalMemoryInvalidationCallback callback;
    void* context;
  };

  // Widens the range to whole pages and cuts it at the end of the block: with 4 KiB pages, 0x1800
  // and length 0x1000 become 0x1000 to 0x3000.
  bool SetArmed(uint32_t address, uint64_t length, bool armed) {
    const uint64_t end =
        std::min<uint64_t>(AlignUp<uint64_t>(address + length, kPageSize), kPhysicalSize);
    const uint32_t begin = address / kPageSize * kPageSize;
    if (length == 0 || begin >= end) return true;
    for (uint64_t at = begin; at < end; at += kPageSize) armed_[at / kPageSize] = armed;
    // Stops at the first window that fails, so after false the windows may differ; Arm and OnFault
    // then give up on all pages.
    return std::ranges::all_of(kWindows, [&](uint32_t window) {
      return os::SetWritable(base_ + window + begin, end - begin, !armed);
    });
  }

  // A page may only be disarmed when every listener has dealt with it.
  bool ReportAndDisarm(uint32_t address, uint32_t length) {
    const uint64_t written_end = uint64_t{address} + length;
    // Disarms the range that all listeners agree on, each answer first widened to hold the written
    // one. For a write to 0x5000-0x6000, answers of 0x4000-0x8000 and 0x3000-0x7000 leave
    // 0x4000-0x7000. Without listeners it is just the written range.
    uint32_t begin = listeners_.empty() ? address : 0;
    uint64_t end = listeners_.empty() ? written_end : kPhysicalSize;
    for (const Listener& listener : listeners_) {
      // Called with the mutex held, so a listener must not add, remove or arm, nor write to an
      // armed page, which would fault and lock again.
      const auto [first, bytes] = listener.callback(listener.context, address, length, false);
      begin = std::max(begin, std::min(first, address));
      end = std::min(end, std::max(uint64_t{first} + bytes, written_end));
    }
    return SetArmed(begin, end - begin, false);
  }

  // The system limits how finely a mapping can be split. Reporting everything merges it again.
  void GiveUp() { ReportAndDisarm(0, kPhysicalSize); }

  uint8_t* base_;
  std::mutex mutex_;
  std::list<Listener> listeners_;
  // One bit per physical page, shared by all windows.
  std::bitset<kPhysicalPages> armed_;
};

std::atomic<WriteWatch*> g_watch;

bool OnFault(uint8_t* address) {
  WriteWatch* watch = g_watch;
  return watch && watch->OnFault(address);
}

}  // namespace

struct Memory::Impl {
  explicit Impl(const os::AddressSpace& reserved) : space(reserved), watch(reserved.base) {}
  ~Impl() {
    // Clears the global only if it points to this watch: an Impl dropped by a failed Create must
    // leave another Memory's watch in place. This comes before the release, so that new faults no
    // longer reach the watch.
    WriteWatch* own = &watch;
    g_watch.compare_exchange_strong(own, nullptr);
    os::ReleaseAddressSpace(space, kWindows);
  }

  os::AddressSpace space;
  WriteWatch watch;
  std::mutex allocation_mutex;
  RangeAllocator virtual_heap{kVirtualHeapBase, kVirtualHeapBase + kVirtualHeapSize};
  RangeAllocator physical_heap{kFirstAllocatedPhysicalAddress, kPhysicalSize};
};

std::unique_ptr<Memory> Memory::Create() {
  const auto space = os::ReserveAddressSpace(kReservedBytes, kPhysicalSize, kWindows);
  if (!space) return nullptr;
  // Impl owns the reservation from here on, so the early returns below release it.
  auto impl = std::make_unique<Impl>(*space);
  WriteWatch* none = nullptr;
  if (!os::Commit(space->base + kImageBase, kImageSize)) return nullptr;
  if (!g_watch.compare_exchange_strong(none, &impl->watch)) return nullptr;
  // Installed once per process; it stays when a Memory goes and finds the next one through
  // g_watch.
  static std::once_flag installed;
  std::call_once(installed, os::InstallFaultHandler, OnFault);
  return std::unique_ptr<Memory>(new Memory(std::move(impl)));
}

Memory::Memory(std::unique_ptr<Impl> impl)
    : impl_(std::move(impl)),
      virtual_membase_(impl_->space.base),
      physical_membase_(impl_->space.block) {}

Memory::~Memory() = default;

const Heap* Memory::LookupHeap(uint32_t address) const {
  for (const Heap& heap : kHeaps) {
    // Unsigned subtraction makes an address below the base wrap to a large number, so one
    // comparison tests both ends.
    if (address - heap.base() < heap.size()) return &heap;
  }
  return nullptr;
}

uint32_t Memory::GetPhysicalAddress(uint32_t address) const {
  const Heap* heap = LookupHeap(address);
  if (!heap || !heap->is_physical()) return kNoPhysicalAddress;
  return address - heap->base() + heap->host_address_offset();
}

uint32_t Memory::AllocateVirtual(uint32_t bytes) {
  if (bytes == 0) return 0;
  const uint64_t size = AlignUp<uint64_t>(bytes, kPageSize);
  const std::lock_guard lock(impl_->allocation_mutex);
  // The extra page is taken from the heap but not committed, so running off the end doesn't reach
  // the next allocation. With 4 KiB pages, 0x1001 bytes commit 0x2000 and take up 0x3000.
  const auto address = impl_->virtual_heap.Allocate(size + kPageSize, kPageSize);
  if (!address) return 0;
  if (os::Commit(TranslateVirtual(*address), size)) return *address;
  impl_->virtual_heap.Free(*address);
  return 0;
}

uint32_t Memory::AllocatePhysical(uint32_t bytes, uint32_t alignment, uint32_t window) {
  // An alignment of 0 or less than a page becomes one page; the power-of-two test sees the raised
  // value.
  alignment = std::max(alignment, kPageSize);
  if (bytes == 0 || !std::has_single_bit(alignment) || !std::ranges::count(kWindows, window)) {
    return 0;
  }
  const std::lock_guard lock(impl_->allocation_mutex);
  const auto address =
      impl_->physical_heap.Allocate(AlignUp<uint64_t>(bytes, kPageSize), alignment);
  // The reverse of GetPhysicalAddress: turns the offset in the block into an address in the chosen
  // window.
  return address ? window + *address - HostOffset(window) : 0;
}

// Physical ranges are kept by physical address, so one may be freed through a different window
// than it was allocated for. An address outside every heap is looked up as virtual, isn't found
// and gives false.
bool Memory::Free(uint32_t address) {
  const uint32_t physical = GetPhysicalAddress(address);
  const bool is_virtual = physical == kNoPhysicalAddress;
  const std::lock_guard lock(impl_->allocation_mutex);
  const auto bytes =
      is_virtual ? impl_->virtual_heap.Free(address) : impl_->physical_heap.Free(physical);
  if (!bytes) return false;
  if (is_virtual) {
    os::Decommit(TranslateVirtual(address), *bytes);
  } else {
    // The next owner thus finds zeros. Armed pages fault here and call the listeners while the
    // allocation mutex is held, so a listener must not allocate or free.
    std::memset(TranslateVirtual(address), 0, *bytes);  // Through the window, so that it is seen.
  }
  return true;
}

void* Memory::RegisterPhysicalMemoryInvalidationCallback(
    PhysicalMemoryInvalidationCallback callback, void* context) {
  return impl_->watch.Add(callback, context);
}

void Memory::UnregisterPhysicalMemoryInvalidationCallback(void* handle) {
  impl_->watch.Remove(handle);
}

// Takes an address in the physical block, not one in a window. Without
// `invalidation_notifications` it does nothing.
void Memory::EnablePhysicalMemoryAccessCallbacks(uint32_t physical_address, uint32_t length,
                                                 bool invalidation_notifications, bool) {
  if (invalidation_notifications) impl_->watch.Arm(physical_address, length);
}

}  // namespace quor::memory
