#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>

#include "native/backend/frame/frame.h"
#include "native/backend/geometry/conversion_scratch.h"
#include "native/backend/textures/pre_hasher.h"

namespace sarn::native {

// The vertices or indices of one buffer in guest memory.
struct GuestData {
  uint64_t key = 0;      // Names the bytes and the way they are converted.
  uint32_t address = 0;  // Of bytes[0].
  std::span<const uint8_t> bytes;
  uint64_t host_bytes = 0;
};

// Converted copies of the game's vertex and index buffers. A copy is proven current once per frame,
// as cheaply as the settings allow, and is never rewritten: the GPU may still be reading it.
// Render thread only.
class GuestBuffers {
 public:
  GuestBuffers(rhi::RenderDevice& device, PreHasher& pre_hasher, ConversionScratch& scratch)
      : device_(device), pre_hasher_(pre_hasher), scratch_(scratch) {}

  // convert(uint8_t*) writes data.host_bytes bytes; it runs only when the guest's have changed.
  // Null when the device is out of memory.
  template <typename Convert>
  const rhi::RenderBuffer* GuestBuffer(Frame& frame, const GuestData& data,
                                       const Convert& convert) {
    uint64_t unused = 0;
    return GuestBuffer(frame, data, convert, [] { return uint64_t{0}; }, unused);
  }
  // The same, and `summary` is what summarize() made of the guest's bytes when they last changed.
  template <typename Convert, typename Summarize>
  const rhi::RenderBuffer* GuestBuffer(Frame& frame, const GuestData& data, const Convert& convert,
                                       const Summarize& summarize, uint64_t& summary) {
    CachedBuffer& entry = Entry(data.key);
    if (entry.last_used != frame.number && !ProveCurrent(frame, entry, data)) {
      uint8_t* memory = Replace(frame, entry, data.host_bytes);
      if (memory) {
        scratch_.ConvertInto(memory, data.host_bytes, convert);
        entry.summary = summarize();
      }
    }
    entry.last_used = frame.number;
    summary = entry.summary;
    return entry.buffer.get();
  }

  // Once per frame, before its commands: releases idle copies while the cache is over its budget.
  void EvictOverBudget(Frame& frame);

  size_t size() const { return entries_.size(); }
  uint64_t bytes() const { return bytes_; }

 private:
  struct CachedBuffer {
    uint64_t last_used = 0;
    std::unique_ptr<rhi::RenderBuffer> buffer;
    uint64_t host_bytes = 0;
    // From the last full check.
    uint64_t checked_frame = 0;
    uint64_t hash = 0;
    uint64_t sampled_hash = 0;
    uint64_t watch_epoch = 0;
    PreHashTicket ticket;
    uint64_t summary = 0;
  };
  struct MemoSlot {
    uint64_t key = 0;
    CachedBuffer* entry = nullptr;
  };

  CachedBuffer& Entry(uint64_t key) {
    MemoSlot& slot = memo_[key % memo_.size()];
    if (slot.key != key || !slot.entry) slot = {key, &entries_[key]};
    return *slot.entry;
  }
  // When it returns false, the entry's digests already are those of the new data.
  bool ProveCurrent(Frame& frame, CachedBuffer& entry, const GuestData& data);
  static bool WatchedClean(Frame& frame, const CachedBuffer& entry, const GuestData& data);
  static bool SamplesMatch(const Frame& frame, const CachedBuffer& entry, const GuestData& data);
  bool HashMatches(Frame& frame, CachedBuffer& entry, const GuestData& data, bool watching);
  // Returns the memory of the entry's new buffer; null leaves the entry without one.
  uint8_t* Replace(Frame& frame, CachedBuffer& entry, uint64_t host_bytes);
  void Release(Frame& frame, CachedBuffer& entry);

  rhi::RenderDevice& device_;
  PreHasher& pre_hasher_;
  ConversionScratch& scratch_;
  std::unordered_map<uint64_t, CachedBuffer> entries_;
  std::array<MemoSlot, 4096> memo_ = {};  // Spares a lookup the map's pointer chasing.
  uint64_t bytes_ = 0;
  uint64_t budget_reports_ = 0;
};

}  // namespace sarn::native
