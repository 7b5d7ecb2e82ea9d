#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "native/backend/frame/frame.h"
#include "native/backend/textures/hash_pool.h"

namespace sarn::native {

// Kept in a cache entry: where the pool's result for that entry will be.
struct PreHashTicket {
  uint64_t frame = 0;
  uint32_t index = 0;
};

// Without the write watch every small resource is hashed in every frame that uses it. Those that
// one frame hashed are likely to be used by the next, so a HashPool hashes them again as that frame
// starts. Render thread only.
class PreHasher {
 public:
  // At the start of every frame.
  void PreHash(Frame& frame);

  // XXH3 of the bytes, from the pool if it has them ready. Lists small data for the next frame.
  uint64_t HashBuffer(Frame& frame, PreHashTicket& ticket, std::span<const uint8_t> data);

  // The pool's result for the ticket; null when the caller has to hash for itself.
  const PreHashItem* PreHashed(Frame& frame, const PreHashTicket& ticket) const;
  // Has the item hashed as the next frame starts. Does nothing while pre-hashing is off.
  PreHashTicket ListForNextFrame(const Frame& frame, const PreHashItem& item);

 private:
  bool active_ = false;
  std::vector<PreHashItem> next_;
  std::vector<PreHashItem> current_;
  std::unique_ptr<HashPool> pool_;
};

}  // namespace sarn::native
