#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "base/worker.h"
#include "render_interface/command_list.h"

namespace sarn::native {

// Carries records from one recording thread to a worker, which replays them in order onto a command
// list. Recording takes no lock and, once the blocks exist, allocates nothing.
class RecordStream {
 public:
  using Replay = void (*)(rhi::RenderCommandList& target, const void* payload);
  static constexpr size_t kAlignment = 8;

  explicit RecordStream(std::function<void()> thread_init);

  void Begin(rhi::RenderCommandList* target);

  // Room for a payload, which the worker sees after Publish(). Waits for the worker only when all
  // blocks are full. A payload that no block can hold stops the process.
  std::byte* Append(Replay replay, size_t payload_bytes) {
    const size_t size = sizeof(Header) + (payload_bytes + kAlignment - 1) / kAlignment * kAlignment;
    if (size > static_cast<size_t>(write_end_ - write_)) [[unlikely]] {
      NextBlock(size);
    }
    std::byte* record = std::exchange(write_, write_ + size);
    new (record) Header{replay, size};
    return record + sizeof(Header);
  }

  void Publish() {
    published_.store(++written_, std::memory_order_release);
    if (written_ - last_wake_ >= kBatch) [[unlikely]] {
      WakeIfBehind();
    }
  }

  double Finish();
  void Wake();
  double TakeBusyMs() { return busy_ms_.exchange(0); }

 private:
  static constexpr size_t kBlockBytes = 1 << 20;
  static constexpr size_t kBlocks = 32;
  // A sleeping worker is woken only for this many records, as that costs a system call.
  static constexpr uint64_t kBatch = 48;
  static constexpr size_t kCacheLine = 64;

  struct Header {
    Replay replay;  // Null ends the block.
    size_t size;
  };
  static constexpr size_t kBlockCapacity = kBlockBytes - sizeof(Header);

  void OpenBlock(size_t index);
  void NextBlock(size_t record_size);
  void WakeIfBehind();
  void Run(std::stop_token stop);
  uint64_t AwaitRecords(uint64_t replayed, std::stop_token stop);
  void ReplayRecords(uint64_t count);

  // The recording thread's.
  std::function<void()> thread_init_;
  std::array<std::unique_ptr<std::byte[]>, kBlocks> blocks_;
  size_t write_block_ = 0;
  std::byte* write_ = nullptr;
  std::byte* write_end_ = nullptr;
  uint64_t written_ = 0;
  uint64_t last_wake_ = 0;

  alignas(kCacheLine) std::atomic<uint64_t> published_ = 0;

  // The worker's, from Begin() to Finish().
  alignas(kCacheLine) rhi::RenderCommandList* target_ = nullptr;
  size_t read_block_ = 0;
  size_t read_offset_ = 0;
  std::atomic<uint64_t> replayed_ = 0;
  std::atomic<double> busy_ms_ = 0;

  alignas(kCacheLine) std::atomic<bool> worker_waiting_ = false;
  std::atomic<bool> finishing_ = false;
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::condition_variable done_;
  Worker worker_;
};

}  // namespace sarn::native
