/*
 * Grows and moves arenas, and keeps process-wide counts of that work. A full arena goes through
 * Reallocate(), which copies the bytes in use to a larger block, adds to the counters and, for a
 * frame arena, raises the peak at which later empty ones start. TakeArenaGrowth() reads the
 * counters and sets them back to 0.
 */
#include "native/packet/byte_arena.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace sarn::native {
namespace {

constexpr size_t kFirstCapacity = 4 << 20;
constexpr size_t kFirstSmallCapacity = 64 << 10;

std::atomic<uint64_t> g_arena_grows;
std::atomic<uint64_t> g_arena_grow_bytes;
// The largest that a frame's arena has become.
std::atomic<size_t> g_arena_peak;

void RaisePeak(size_t capacity) {
  size_t peak = g_arena_peak.load();
  // A failed exchange reloads `peak`, so the loop also ends when another thread has stored a
  // larger value.
  while (peak < capacity && !g_arena_peak.compare_exchange_weak(peak, capacity)) {
  }
}

}  // namespace

ByteArena& ByteArena::operator=(ByteArena&& other) noexcept {
  data_ = std::move(other.data_);
  len_ = std::exchange(other.len_, 0);
  cap_ = std::exchange(other.cap_, 0);
  start_ = other.start_;
  return *this;
}

void ByteArena::Reallocate(size_t need) {
  const bool frame = start_ == Start::kLargestFrame;
  const size_t first = frame ? std::max(kFirstCapacity, g_arena_peak.load()) : kFirstSmallCapacity;
  const size_t wanted = cap_ == 0 ? first : 2 * cap_;
  // Doubling stops at kMaxBytes, but `need` wins, which lets a pad go beyond.
  const size_t capacity = std::max(std::min(wanted, kMaxBytes), need);
  auto data = std::make_unique_for_overwrite<uint8_t[]>(capacity);
  std::copy_n(data_.get(), len_, data.get());
  data_ = std::move(data);
  cap_ = capacity;
  ++g_arena_grows;
  g_arena_grow_bytes += len_;
  if (frame) RaisePeak(capacity);
}

ArenaGrowth TakeArenaGrowth() {
  return {g_arena_grows.exchange(0), g_arena_grow_bytes.exchange(0)};
}

}  // namespace sarn::native
