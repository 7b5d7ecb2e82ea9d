#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "native/backend/frame/frame.h"
#include "native/backend/geometry/conversion_scratch.h"
#include "native/backend/textures/pre_hasher.h"

namespace sarn::native {

// Names a buffer's bytes and the way they are converted: the guest's record of where the bytes lie,
// of up to 24 bytes, and a seed for the conversion.
class BufferName {
 public:
  BufferName() = default;
  template <typename Record>
  BufferName(const Record& record, uint64_t seed) : bytes_(sizeof record), seed_(seed) {
    static_assert(sizeof record <= sizeof words_ && std::is_trivially_copyable_v<Record>);
    std::memcpy(words_.data(), &record, sizeof record);
  }

  // The cache's key, which the name stands for.
  uint64_t Key() const;
  // Cheap, for a memo: a record begins with where its bytes lie.
  uint64_t Mix() const { return (words_[0] ^ seed_) * 0x9E3779B97F4A7C15 >> 40; }
  bool operator==(const BufferName& other) const {
    return ((words_[0] ^ other.words_[0]) | (words_[1] ^ other.words_[1]) |
            (words_[2] ^ other.words_[2]) | (bytes_ ^ other.bytes_) | (seed_ ^ other.seed_)) == 0;
  }

 private:
  std::array<uint64_t, 3> words_ = {};
  uint64_t bytes_ = 0;
  uint64_t seed_ = 0;
};

// The vertices or indices of one buffer in guest memory.
struct GuestData {
  BufferName name;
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

  // Once per frame, before its draws: takes the settings that the proofs follow.
  void StartFrame();

  // convert(uint8_t*) writes data.host_bytes bytes; it runs only when the guest's have changed or
  // the copy is smaller than that. Null when the device is out of memory.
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
    CachedBuffer& entry = Entry(data.name);
    const bool current = entry.last_used == frame.number || ProveCurrent(frame, entry, data);
    // A copy made for fewer vertices than this draw names has no zeros past them to give.
    if (!current || entry.host_bytes < data.host_bytes) {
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
    BufferName name;
    CachedBuffer* entry = nullptr;
  };
  static constexpr size_t kMemoWays = 2;

  // The name's key is only worked out when the memo does not know the name.
  CachedBuffer& Entry(const BufferName& name) {
    MemoSlot* const set = &memo_[name.Mix() % (memo_.size() / kMemoWays) * kMemoWays];
    if (set[0].entry && set[0].name == name) return *set[0].entry;
    if (set[1].entry && set[1].name == name) return *set[1].entry;
    set[1] = set[0];
    set[0] = {name, &entries_[name.Key()]};
    return *set[0].entry;
  }
  // When it returns false, the entry's digests already are those of the new data.
  bool ProveCurrent(Frame& frame, CachedBuffer& entry, const GuestData& data);
  bool WatchedClean(Frame& frame, const CachedBuffer& entry, const GuestData& data) const;
  static bool SamplesMatch(const Frame& frame, const CachedBuffer& entry, const GuestData& data);
  bool HashMatches(Frame& frame, CachedBuffer& entry, const GuestData& data, bool watching);
  // Returns the memory of the entry's new buffer; null leaves the entry without one.
  uint8_t* Replace(Frame& frame, CachedBuffer& entry, uint64_t host_bytes);
  void Release(Frame& frame, CachedBuffer& entry);

  rhi::RenderDevice& device_;
  PreHasher& pre_hasher_;
  ConversionScratch& scratch_;
  std::unordered_map<uint64_t, CachedBuffer> entries_;
  // Spares a lookup the key's hash and the map's pointer chasing. Two ways, most recent first, for
  // about as many buffers as a frame draws from.
  std::array<MemoSlot, 16384> memo_ = {};
  // The settings of this frame.
  bool exact_ = false;
  bool watching_ = false;
  bool verifying_ = false;
  uint64_t bytes_ = 0;
  uint64_t budget_reports_ = 0;
};

}  // namespace sarn::native
