#pragma once

#include <quor/memory.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace quor::gpu {

// Walks the guest's command ring (<quor/ppc/guest_abi.h>) on a thread of its own, for as long as it
// exists. It writes fences and counts swaps, and draws nothing. Thread-safe.
class CommandProcessor {
 public:
  explicit CommandProcessor(memory::Memory& memory);
  ~CommandProcessor();

  uint32_t LoadRegister(uint32_t address);
  void StoreRegister(uint32_t address, uint32_t value);
  // Makes everything submitted so far due.
  void Hurry();

  // The physical address that the latest swap named.
  std::optional<uint32_t> front_buffer() const;

 private:
  using Clock = std::chrono::steady_clock;

  // `count` words from index `first` of a buffer of `size` words, which wraps around.
  struct Words {
    uint32_t address = 0;
    uint32_t size = 0;
    uint32_t first = 0;
    uint32_t count = 0;
  };
  struct Kick {
    Words words;
    Clock::time_point due;
  };

  void Submit(uint32_t write_index);
  void Run();
  void Execute(Words words, int depth);
  void ExecuteType3(uint32_t opcode, const Words& data, int depth);
  void WriteFence(uint32_t address_and_endian, uint32_t value);
  uint32_t Read(const Words& words, uint32_t index) const;

  memory::Memory& memory_;
  std::atomic<uint32_t> swaps_ = 0;
  std::atomic<uint32_t> front_buffer_ = 0;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Kick> kicks_;
  uint32_t ring_address_ = 0;
  uint32_t ring_words_ = 0;
  uint32_t read_index_ = 0;
  uint32_t write_index_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace quor::gpu
