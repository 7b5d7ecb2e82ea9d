#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "base/guest_memory.h"
#include "base/worker.h"
#include "native/xenos/texture_storage.h"

namespace sarn::native {

// A buffer or a texture to hash, and then its digests.
struct PreHashItem {
  std::span<const uint8_t> buffer;  // Empty for a texture.
  TextureRanges texture;

  uint64_t hash = 0;
  uint64_t sampled = 0;  // Of a texture only.

  void Compute(PhysicalMemory memory);
};

// Worker threads that hash one batch of items while their owner does something else. All calls come
// from one thread.
class HashPool {
 public:
  explicit HashPool(uint32_t workers);
  ~HashPool() { Finish(); }

  // The items belong to the pool until Finish(), except for what Result() hands out.
  void Start(PhysicalMemory memory, std::span<PreHashItem> items);
  // Null until that item is hashed. Never waits.
  const PreHashItem* Result(size_t index) const;
  // Helps with what is left of the batch, and waits for the items that workers have claimed.
  void Finish();

 private:
  void Serve(const std::stop_token& stop);
  void Work();

  // Written only while no worker is busy.
  PhysicalMemory memory_;
  std::span<PreHashItem> items_;
  std::vector<std::atomic<bool>> ready_;
  std::atomic<size_t> next_ = 0;

  std::mutex mutex_;
  std::condition_variable_any started_;
  std::condition_variable idle_;
  uint32_t generation_ = 0;
  uint32_t busy_ = 0;

  std::vector<Worker> workers_;
};

}  // namespace sarn::native
