/*
 * Gives the small resources listed during one frame to a HashPool at the start of the next and
 * serves their hashes from there. PreHash swaps the two lists, so the index in a ticket is valid
 * only in the frame that the ticket names. Whatever the pool cannot answer, HashBuffer hashes on
 * the spot.
 */
#include "native/backend/textures/pre_hasher.h"

#include <xxhash.h>

#include <algorithm>

#include "native/backend/frame/cvars.h"
#include "native/backend/watch/guest_hash.h"
#include "native/backend/watch/write_watch.h"

namespace sarn::native {
namespace {

constexpr int32_t kMaxWorkers = 8;

}  // namespace

void PreHasher::PreHash(Frame& frame) {
  // The pool's span points into current_, so it has to be done before the swap and the clear reuse
  // that storage.
  if (pool_) pool_->Finish();
  current_.swap(next_);
  next_.clear();

  const int32_t threads = SARN_GET(sarn_native_hash_threads);
  active_ = threads >= 1 && !write_watch::Enabled() && !SARN_GET(sarn_native_exact_cache);
  if (!active_) return;
  if (!pool_) pool_ = std::make_unique<HashPool>(std::min(threads, kMaxWorkers));

  const ScopedTimer timer(frame.period.pre_hash.start_ms);
  frame.period.pre_hash.took_part = true;
  pool_->Start(frame.memory, current_);
}

uint64_t PreHasher::HashBuffer(Frame& frame, PreHashTicket& ticket, std::span<const uint8_t> data) {
  const PreHashItem* item = PreHashed(frame, ticket);
  // The entry may since have been given other data, so the result counts only for the same address
  // and size.
  const bool same_bytes =
      item && item->buffer.data() == data.data() && item->buffer.size() == data.size();
  if (!data.empty() && data.size() <= kSmallResourceBytes) {
    ticket = ListForNextFrame(frame, {.buffer = data, .texture = {}});
  }
  return same_bytes ? item->hash : XXH3_64bits(data.data(), data.size());
}

const PreHashItem* PreHasher::PreHashed(Frame& frame, const PreHashTicket& ticket) const {
  if (!active_) return nullptr;
  PeriodStats::PreHash& counts = frame.period.pre_hash;
  if (ticket.frame != frame.number) {
    ++counts.not_listed;
    return nullptr;
  }
  const PreHashItem* item = pool_->Result(ticket.index);
  ++(item ? counts.used : counts.not_ready);
  return item;
}

PreHashTicket PreHasher::ListForNextFrame(const Frame& frame, const PreHashItem& item) {
  if (!active_) return {};
  next_.push_back(item);
  return {.frame = frame.number + 1, .index = static_cast<uint32_t>(next_.size() - 1)};
}

}  // namespace sarn::native
