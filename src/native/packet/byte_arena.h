#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace sarn::native {

// Set in an arena offset that refers to a packet's fence arena.
inline constexpr uint32_t kFenceArenaBit = 0x80000000;

// A growable block of bytes that commands refer to by 32-bit offsets. One thread at a time.
// Storage is never cleared and survives Truncate(), so a recycled arena does not allocate.
class ByteArena {
 public:
  // Blocks end where their offsets would collide with kFenceArenaBit; only a pad goes beyond.
  static constexpr size_t kMaxBytes = kFenceArenaBit;

  enum class Start {
    // As large as any frame's arena has become, so that a steady game grows each arena once.
    kLargestFrame,
    // Small, for a store that holds far less than a frame and lives as long as the run.
    kSmall,
  };

  ByteArena() = default;
  explicit ByteArena(Start start) : start_(start) {}
  ByteArena(ByteArena&& other) noexcept { *this = std::move(other); }
  ByteArena& operator=(ByteArena&& other) noexcept;

  const uint8_t* data() const { return data_.get(); }
  uint8_t* data() { return data_.get(); }
  uint32_t size() const { return static_cast<uint32_t>(len_); }
  size_t capacity() const { return cap_; }

  bool HasRoom(uint64_t bytes) const { return len_ <= kMaxBytes && bytes <= kMaxBytes - len_; }

  // Adds `bytes` unwritten bytes at offset size(); the caller has asked HasRoom(). Pointers into
  // the arena do not survive the next Grow() or Append().
  uint8_t* Grow(size_t bytes) {
    if (bytes > cap_ - len_ || cap_ == 0) Reallocate(len_ + bytes);
    uint8_t* block = data_.get() + len_;
    len_ += bytes;
    return block;
  }

  // Makes room for `bytes` more, so that GrowReserved() can add them without looking at the
  // capacity; the caller has asked HasRoom().
  void Reserve(size_t bytes) {
    if (bytes > cap_ - len_ || cap_ == 0) Reallocate(len_ + bytes);
  }
  // Grow() within what the last Reserve() made room for.
  uint8_t* GrowReserved(size_t bytes) {
    uint8_t* block = data_.get() + len_;
    len_ += bytes;
    return block;
  }

  // Copies `bytes`, which must lie outside this arena, and returns their offset; empty when there
  // is no room.
  std::optional<uint32_t> Append(std::span<const uint8_t> bytes) {
    if (!HasRoom(bytes.size())) return std::nullopt;
    const uint32_t offset = size();
    std::copy_n(bytes.data(), bytes.size(), Grow(bytes.size()));
    return offset;
  }

  // Adds `bytes` unwritten bytes that no offset names, also beyond kMaxBytes, so that a reader may
  // take a block near the end at its full size. Nothing is added after a pad.
  void Pad(size_t bytes) { Grow(bytes); }

  // Forgets everything from `size` on.
  void Truncate(uint32_t size) { len_ = size; }

  // Empty when the range does not lie inside the bytes in use.
  std::span<const uint8_t> Range(uint32_t offset, uint64_t bytes) const {
    if (offset > len_ || bytes > len_ - offset) return {};
    return {data_.get() + offset, static_cast<size_t>(bytes)};
  }

 private:
  void Reallocate(size_t need);

  std::unique_ptr<uint8_t[]> data_;
  size_t len_ = 0;
  size_t cap_ = 0;
  Start start_ = Start::kLargestFrame;
};

struct ArenaGrowth {
  uint64_t grows;
  uint64_t moved_bytes;
};

// How often the process's arenas were reallocated since the previous call. Any thread.
ArenaGrowth TakeArenaGrowth();

}  // namespace sarn::native
