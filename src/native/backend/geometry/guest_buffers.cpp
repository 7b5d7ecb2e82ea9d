/*
 * Decides whether a converted buffer still matches guest memory, and replaces or evicts it when
 * needed. ProveCurrent tries the write watch, then sampled bytes, then a full hash, and only the
 * full hash renews the digests and checked_frame in the entry. Replace and Release keep bytes_
 * equal to the summed host_bytes of the entries, which is what EvictOverBudget compares with the
 * budget.
 */
#include "native/backend/geometry/guest_buffers.h"

#include <xxhash.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "base/log.h"
#include "native/backend/textures/eviction.h"
#include "native/backend/watch/guest_hash.h"
#include "native/backend/watch/write_watch.h"

namespace sarn::native {
namespace {

// How long spot checks of a large buffer stand in for a full hash.
constexpr uint64_t kSampledFrames = 7;

bool IsLarge(const GuestData& data) { return data.bytes.size() > kSmallResourceBytes; }

uint32_t GuestSize(const GuestData& data) { return static_cast<uint32_t>(data.bytes.size()); }

}  // namespace

uint64_t BufferName::Key() const { return XXH3_64bits_withSeed(words_.data(), bytes_, seed_); }

void GuestBuffers::StartFrame() {
  // Exact mode switches off both the watch and the samples, so a buffer is fully hashed at its
  // first use in a frame.
  exact_ = SARN_GET(sarn_native_exact_cache);
  watching_ = !exact_ && write_watch::Enabled();
  verifying_ = SARN_GET(sarn_native_write_watch_verify);
}

void GuestBuffers::EvictOverBudget(Frame& frame) {
  const int32_t budget_mb = SARN_GET(sarn_native_buffer_budget_mb);
  if (frame.number % kBudgetInterval != 0 || budget_mb <= 0) return;
  const uint64_t budget = static_cast<uint64_t>(budget_mb) << 20;
  if (bytes_ <= budget) return;

  // An entry has no buffer after a failed allocation; it holds no bytes, so dropping it needs no
  // Release.
  std::erase_if(entries_, [](const auto& entry) { return !entry.second.buffer; });
  std::vector<std::pair<uint64_t, uint64_t>> idle;
  for (const auto& [key, entry] : entries_) {
    if (frame.number - entry.last_used >= kBudgetIdleFrames)
      idle.emplace_back(entry.last_used, key);
  }
  // The pairs compare by last_used first, so the longest idle copies are released first.
  std::ranges::sort(idle);

  const uint64_t bytes_before = bytes_;
  size_t released = 0;
  for (; released < idle.size() && bytes_ > EvictionTarget(budget); ++released) {
    Release(frame, entries_.extract(idle[released].second).mapped());
  }
  // The memo holds raw pointers into entries_, which the erasures above leave dangling.
  memo_.fill({});
  if (released != 0 && IsBudgetReportLogged(++budget_reports_)) {
    SARN_LOG_INFO("[native] buffer budget: released {} buffers ({:.0f} MB), {:.0f} MB cached",
                  released, Mebibytes(bytes_before - bytes_), Mebibytes(bytes_));
  }
}

bool GuestBuffers::ProveCurrent(Frame& frame, CachedBuffer& entry, const GuestData& data) {
  if (entry.buffer && !exact_) {
    if (watching_ && WatchedClean(frame, entry, data)) return true;
    if (SamplesMatch(frame, entry, data)) return true;
  }
  // The hash runs before the buffer is tested, so the digests are renewed even when there is no
  // buffer. A matching hash alone does not make a missing buffer current.
  return HashMatches(frame, entry, data, watching_) && entry.buffer;
}

bool GuestBuffers::WatchedClean(Frame& frame, const CachedBuffer& entry,
                                const GuestData& data) const {
  // A clean watch does not move checked_frame, so it cannot prolong its own trust; a full hash
  // must do that.
  if (frame.number - entry.checked_frame > write_watch::kTrustedFrames ||
      !write_watch::Clean(data.address, GuestSize(data), entry.watch_epoch)) {
    return false;
  }
  PeriodStats::WriteWatch& stats = frame.period.write_watch;
  ++stats.clean_buffers;
  // Verifying only counts mismatches. The entry is still reported as clean.
  if (verifying_ && XXH3_64bits(data.bytes.data(), data.bytes.size()) != entry.hash) {
    ++(write_watch::Pending(data.address, GuestSize(data)) ? stats.written_after_harvest
                                                           : stats.missed_changes);
  }
  return true;
}

bool GuestBuffers::SamplesMatch(const Frame& frame, const CachedBuffer& entry,
                                const GuestData& data) {
  // After a full hash in frame 100, matching samples suffice up to frame 107; in frame 108 the
  // buffer is hashed in full again.
  return IsLarge(data) && frame.number - entry.checked_frame <= kSampledFrames &&
         SampledHash(data.bytes) == entry.sampled_hash;
}

bool GuestBuffers::HashMatches(Frame& frame, CachedBuffer& entry, const GuestData& data,
                               bool watching) {
  // Armed before the bytes are read, or a write in between would go unseen.
  entry.watch_epoch = watching ? write_watch::Watch(data.address, GuestSize(data)) : 0;
  entry.checked_frame = frame.number;
  if (IsLarge(data)) entry.sampled_hash = SampledHash(data.bytes);
  const uint64_t hash = pre_hasher_.HashBuffer(frame, entry.ticket, data.bytes);
  // Stores the new hash while comparing the old one with it.
  return std::exchange(entry.hash, hash) == hash;
}

uint8_t* GuestBuffers::Replace(Frame& frame, CachedBuffer& entry, uint64_t host_bytes) {
  Release(frame, entry);
  std::optional<MappedBuffer> mapped = MappedBuffer::Create(
      device_, host_bytes, rhi::RenderBufferFlags::VERTEX | rhi::RenderBufferFlags::INDEX);
  // The entry is left with host_bytes 0, so the next request for it tries again, even in the same
  // frame.
  if (!mapped) return nullptr;
  entry.buffer = std::move(mapped->buffer);
  entry.host_bytes = host_bytes;
  bytes_ += host_bytes;
  frame.period.converted.rebuilt_buffers.Add(host_bytes);
  return mapped->data;
}

void GuestBuffers::Release(Frame& frame, CachedBuffer& entry) {
  frame.retired.Retire(std::move(entry.buffer));
  // Zeroing host_bytes keeps a second release from subtracting the same size again.
  bytes_ -= std::exchange(entry.host_bytes, 0);
}

}  // namespace sarn::native
