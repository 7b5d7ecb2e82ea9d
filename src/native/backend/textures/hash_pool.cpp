/*
 * Hashes a batch of items on worker threads and, in Finish, on the calling thread too; all of them
 * claim items through the atomic next_. Start publishes a batch under the mutex and raises
 * generation_, which wakes the workers. Finish waits until busy_ is zero before it drops the
 * items, so no worker still reads them when the next batch is set up.
 */
#include "native/backend/textures/hash_pool.h"

#include <xxhash.h>

#include <algorithm>

#include "native/backend/watch/guest_hash.h"
#include "platform/threads.h"

namespace sarn::native {
namespace {

constexpr size_t kItemsPerClaim = 8;

}  // namespace

void PreHashItem::Compute(PhysicalMemory memory) {
  if (!buffer.empty()) {
    hash = XXH3_64bits(buffer.data(), buffer.size());
    return;
  }
  hash = HashGuestTexture(memory, texture, HashDepth::kFull);
  sampled = HashGuestTexture(memory, texture, HashDepth::kSampled);
}

HashPool::HashPool(uint32_t workers) {
  for (uint32_t i = 0; i < workers; ++i) {
    workers_.emplace_back("Native hash", [this](const std::stop_token& stop) { Serve(stop); });
  }
}

void HashPool::Start(PhysicalMemory memory, std::span<PreHashItem> items) {
  Finish();
  if (items.empty()) return;
  // Atomics cannot be moved, so the vector is replaced instead of resized.
  if (ready_.size() < items.size()) ready_ = std::vector<std::atomic<bool>>(2 * items.size());
  for (size_t i = 0; i < items.size(); ++i) ready_[i].store(false, std::memory_order_relaxed);
  {
    const std::lock_guard lock(mutex_);
    memory_ = memory;
    items_ = items;
    next_ = 0;
    ++generation_;
  }
  started_.notify_all();
}

const PreHashItem* HashPool::Result(size_t index) const {
  // Pairs with the release store in Work: whoever sees the flag also sees the finished digests.
  const bool ready = index < items_.size() && ready_[index].load(std::memory_order_acquire);
  return ready ? &items_[index] : nullptr;
}

void HashPool::Finish() {
  Work();
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return busy_ == 0; });
  items_ = {};
}

void HashPool::Serve(const std::stop_token& stop) {
  platform::PinToLowerProcessors();
  uint32_t served = 0;
  std::unique_lock lock(mutex_);
  while (started_.wait(lock, stop, [&] { return generation_ != served; })) {
    served = generation_;
    // This worker woke after Finish had already cleared the batch.
    if (items_.empty()) continue;
    ++busy_;
    lock.unlock();
    Work();
    lock.lock();
    if (--busy_ == 0) idle_.notify_one();
  }
}

void HashPool::Work() {
  // With 20 items the claims start at 0, 8 and 16; the next one gets 24 and ends the loop.
  for (size_t first; (first = next_.fetch_add(kItemsPerClaim)) < items_.size();) {
    for (size_t i = first; i < std::min(first + kItemsPerClaim, items_.size()); ++i) {
      items_[i].Compute(memory_);
      ready_[i].store(true, std::memory_order_release);
    }
  }
}

}  // namespace sarn::native
