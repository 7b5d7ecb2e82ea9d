#include "native/backend/watch/page_watch.h"

#include <algorithm>
#include <utility>

#include "base/guest_memory.h"

namespace sarn::native {
namespace {

constexpr uint32_t kPageBytes = 4096;
constexpr uint32_t kPages = PhysicalMemory::kSize / kPageBytes;
constexpr uint32_t kPagesPerWord = 64;
constexpr uint32_t kLowestWatchedAddress = 16 << 20;

// The pages that a range touches, cut at the end of memory.
struct PageRange {
  PageRange(uint32_t address, uint32_t bytes) {
    const uint64_t start = address & PhysicalMemory::kAddressMask;
    const uint64_t last_end = DivideRoundingUp(start + bytes, kPageBytes);
    first = static_cast<uint32_t>(start / kPageBytes);
    end = bytes == 0 ? first : static_cast<uint32_t>(std::min<uint64_t>(last_end, kPages));
    whole = bytes != 0 && last_end <= kPages;
  }

  uint32_t first;
  uint32_t end;
  bool whole;  // Not empty, and nothing was cut.
};

constexpr uint64_t BitOf(uint32_t page) { return uint64_t{1} << (page % kPagesPerWord); }

}  // namespace

PageWatch::PageWatch(Arm arm)
    : arm_(std::move(arm)), page_epochs_(kPages), armed_bits_(kPages / kPagesPerWord) {}

uint64_t PageWatch::Watch(uint32_t address, uint32_t bytes) {
  const PageRange pages(address, bytes);
  if (!pages.whole || pages.first < kLowestWatchedAddress / kPageBytes) return 0;

  // Read before arming: a write in between then carries a later epoch.
  const uint64_t epoch = epoch_;
  for (uint32_t page = pages.first; page < pages.end; ++page) {
    const uint32_t run_start = page;
    for (; page < pages.end && !IsArmed(page); ++page) {
      armed_bits_[page / kPagesPerWord] |= BitOf(page);
    }
    if (page != run_start) arm_(run_start * kPageBytes, (page - run_start) * kPageBytes);
  }
  return epoch;
}

bool PageWatch::Clean(uint32_t address, uint32_t bytes, uint64_t epoch) const {
  const PageRange pages(address, bytes);
  return epoch != 0 && pages.whole &&
         std::all_of(page_epochs_.begin() + pages.first, page_epochs_.begin() + pages.end,
                     [=](const std::atomic<uint64_t>& written) { return written <= epoch; });
}

bool PageWatch::Pending(uint32_t address, uint32_t bytes) const {
  const PageRange pages(address, bytes);
  for (uint32_t page = pages.first; page < pages.end; ++page) {
    if (!IsArmed(page)) return true;
  }
  return false;
}

void PageWatch::Touch(uint32_t address, uint32_t bytes) {
  const PageRange pages(address, bytes);
  if (bytes != 0) Stamp(pages.first, pages.end);
}

void PageWatch::OnWrite(uint32_t physical_address, uint32_t bytes) {
  if (physical_address >= PhysicalMemory::kSize || bytes == 0) return;
  const PageRange pages(physical_address, bytes);
  // Disarm first: a Watch() that sees the new epoch must arm these pages again, or it would call
  // them clean while nothing protects them.
  for (uint32_t page = pages.first; page < pages.end; ++page) {
    armed_bits_[page / kPagesPerWord] &= ~BitOf(page);
  }
  Stamp(pages.first, pages.end);
  ++faults_;
  pages_ += pages.end - pages.first;
}

PageWatch::Stats PageWatch::TakeStats() {
  return {.faults = faults_.exchange(0), .pages = pages_.exchange(0)};
}

bool PageWatch::IsArmed(uint32_t page) const {
  return (armed_bits_[page / kPagesPerWord] & BitOf(page)) != 0;
}

void PageWatch::Stamp(uint32_t first_page, uint32_t end_page) {
  const uint64_t epoch = ++epoch_;
  for (uint32_t page = first_page; page < end_page; ++page) {
    // Never backwards: another thread may already have stamped a later write.
    uint64_t stamped = page_epochs_[page];
    while (stamped < epoch && !page_epochs_[page].compare_exchange_weak(stamped, epoch)) {
    }
  }
}

}  // namespace sarn::native
