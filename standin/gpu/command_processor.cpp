/*
 * Turns the ring positions that guest threads write to a register into kicks, stretches of ring
 * words with a due time, queued under mutex_. One thread takes the kicks in order and walks their
 * packets with the mutex released, acting on fences, indirect buffers and swaps and stepping over
 * other packets. While gpu_skip_rendering is on, kicks may be held back, and the host is called at
 * fences, at swaps and when the queue runs dry.
 */
#include "standin/gpu/command_processor.h"

#include <fmt/core.h>
#include <quor/cvar.h>
#include <quor/graphics/skip_rendering.h>
#include <quor/logging.h>
#include <quor/ppc/guest_abi.h>
#include <quor/process.h>

#include <bit>

#include "support/bytes.h"

namespace quor::gpu {
namespace {

using enum cvar::FlagType;
using guest::Pm4;
using sarn::Bits;

// The ring is depth 0, so buffers nest four deep and a call from the fourth is skipped; a buffer
// that calls itself therefore comes to an end.
constexpr int kDeepestIndirectBuffer = 4;

cvar::OwnFlag g_skip_rendering("gpu_skip_rendering", kBool, "false", "GPU",
                               "Report fences and swaps to the host, which draws the frames");
cvar::OwnFlag g_lag_ms("gpu_skip_rendering_lag_ms", kUint32, "6", "GPU",
                       "Milliseconds by which the GPU trails the game while it skips rendering");

struct HostHooks {
  template <typename Function>
  static Function* Find(const char* name) {
    return reinterpret_cast<Function*>(os::FindHostExport(name));
  }
#define HOST_HOOK(name) Find<decltype(name)>(#name)
  decltype(quor_skip_rendering_fence)* fence = HOST_HOOK(quor_skip_rendering_fence);
  void (*idle)() = HOST_HOOK(quor_skip_rendering_idle);
  void (*swap)() = HOST_HOOK(quor_skip_rendering_swap);
  uint32_t (*gpu_waiters)() = HOST_HOOK(quor_skip_rendering_gpu_waiters);
#undef HOST_HOOK
};

// Null when the host is not to be called, or has no such export.
template <typename Function>
Function* Hook(Function* HostHooks::* which) {
  static const HostHooks hooks;
  return g_skip_rendering.number() ? hooks.*which : nullptr;
}

std::chrono::milliseconds Lag() {
  const auto gpu_waiters = Hook(&HostHooks::gpu_waiters);
  // The lag would only hold up a game thread that is waiting for a fence, so a single waiter makes
  // it 0.
  const bool trail = g_skip_rendering.number() && !(gpu_waiters && gpu_waiters() != 0);
  return std::chrono::milliseconds(trail ? g_lag_ms.number() : 0);
}

struct PacketHeader {
  uint32_t word;

  uint32_t Type() const { return Bits<30, 2>(word); }
  uint32_t Opcode() const { return Bits<8, 7>(word); }
  // For types 0 and 3, a count field of 2 means three data words, which with the header make a
  // packet of four. Type 2 is a lone header.
  uint32_t DataWords() const { return Type() == 2 ? 0 : Type() == 1 ? 2 : Bits<16, 14>(word) + 1; }
};

// 0x11223344 becomes 0x22114433 for kEndian8In16, 0x44332211 for kEndian8In32 and 0x33441122 for
// kEndian16In32; another value of endian leaves it alone.
uint32_t ToMemoryOrder(uint32_t value, uint32_t endian) {
  if (endian == guest::kEndian8In16 || endian == guest::kEndian8In32) value = sarn::ByteSwap(value);
  if (endian == guest::kEndian8In16 || endian == guest::kEndian16In32) value = std::rotl(value, 16);
  return value;
}

uint32_t WordAddress(uint32_t word) { return word % guest::kPhysicalSize / 4 * 4; }

}  // namespace

CommandProcessor::CommandProcessor(memory::Memory& memory)
    : memory_(memory), thread_([this] { Run(); }) {}

CommandProcessor::~CommandProcessor() {
  {
    // Run tests stopping_ under the same mutex, so the wake-up cannot fall between its test and
    // its wait. Kicks still queued are dropped.
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_one();
  thread_.join();
}

uint32_t CommandProcessor::LoadRegister(uint32_t address) {
  const std::lock_guard lock(mutex_);
  switch (address) {
    case guest::kGpuRingBase:
      return ring_address_;
    case guest::kGpuRingWords:
      return ring_words_;
    case guest::kGpuRingReadIndex:
      return read_index_;
    case guest::kGpuRingWriteIndex:
      return write_index_;
    case guest::kGpuSwapCount:
      return swaps_;
  }
  return 0;
}

void CommandProcessor::StoreRegister(uint32_t address, uint32_t value) {
  const std::lock_guard lock(mutex_);
  if (address == guest::kGpuRingBase) {
    ring_address_ = WordAddress(value);
  } else if (address == guest::kGpuRingWords) {
    ring_words_ = value;
    read_index_ = write_index_ = 0;
    kicks_.clear();
  } else if (address == guest::kGpuRingWriteIndex && ring_words_ != 0) {
    Submit(value % ring_words_);
  }
}

// Needs mutex_ held. In a ring of 1024 words, going from index 1000 to 8 gives 8 - 1000 + 1024 =
// 32 words. The kick keeps its own base and size, so later register writes do not move it.
void CommandProcessor::Submit(uint32_t write_index) {
  const uint32_t count =
      write_index - write_index_ + (write_index < write_index_ ? ring_words_ : 0);
  kicks_.push_back({{ring_address_, ring_words_, write_index_, count}, Clock::now() + Lag()});
  write_index_ = write_index;
  changed_.notify_one();
}

void CommandProcessor::Hurry() {
  const std::lock_guard lock(mutex_);
  for (Kick& kick : kicks_) kick.due = {};
  changed_.notify_one();
}

// Takes no lock: ExecuteType3 stores the address before it counts the swap, so a count other than
// 0 means that there is an address.
std::optional<uint32_t> CommandProcessor::front_buffer() const {
  return swaps_ != 0 ? std::optional(front_buffer_.load()) : std::nullopt;
}

void CommandProcessor::Run() {
  os::SetCurrentThreadName("GPU Commands");
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (kicks_.empty()) {
      changed_.wait(lock);
      continue;
    }
    const Kick kick = kicks_.front();
    if (Clock::now() < kick.due) {
      changed_.wait_until(lock, kick.due);
      continue;
    }
    kicks_.pop_front();
    // Unlocked, so that guest threads can use the registers, and call Hurry, while a host hook
    // blocks.
    lock.unlock();
    Execute(kick.words, 0);
    lock.lock();
    read_index_ = (kick.words.first + kick.words.count) % kick.words.size;
    if (const auto idle = Hook(&HostHooks::idle); idle && kicks_.empty()) {
      lock.unlock();
      idle();
      lock.lock();
    }
  }
}

uint32_t CommandProcessor::Read(const Words& words, uint32_t index) const {
  const uint32_t address = WordAddress(words.address + (words.first + index) % words.size * 4);
  return sarn::LoadBig<uint32_t>(memory_.physical_membase() + address);
}

void CommandProcessor::Execute(Words words, int depth) {
  while (words.count != 0) {
    const PacketHeader header{Read(words, 0)};
    const uint32_t length = 1 + header.DataWords();
    if (length > words.count) {
      return log::Error(fmt::format("GPU packet {:08X} is cut short", header.word));
    }
    if (header.Type() == 3) {
      ExecuteType3(header.Opcode(), {words.address, words.size, words.first + 1, length - 1},
                   depth);
    }
    words.first += length;
    words.count -= length;
  }
}

void CommandProcessor::ExecuteType3(uint32_t opcode, const Words& data, int depth) {
  const Pm4 command{opcode};
  if (command == Pm4::kFenceWrite && data.count >= 3) {
    WriteFence(Read(data, 1), Read(data, 2));
  } else if (command == Pm4::kIndirectBuffer && data.count >= 2 && depth < kDeepestIndirectBuffer) {
    // Size and count are equal, so this walk never wraps, and an empty buffer reads nothing, which
    // keeps Read from dividing by 0.
    const uint32_t size = Bits<0, 20>(Read(data, 1));
    Execute({Read(data, 0), size, 0, size}, depth + 1);
  } else if (command == Pm4::kSwap) {
    if (const auto swap = Hook(&HostHooks::swap)) swap();
    // A type 3 packet has at least one data word, so word 0 needs no count test.
    front_buffer_ = WordAddress(Read(data, 0));
    ++swaps_;
  }
}

void CommandProcessor::WriteFence(uint32_t address_and_endian, uint32_t value) {
  const uint32_t address = WordAddress(address_and_endian);
  const uint32_t endian = Bits<0, 2>(address_and_endian);
  if (const auto fence = Hook(&HostHooks::fence)) value = fence(address, value, endian);
  // Release order lets a guest thread that acquires the fence value also see the writes made
  // before it. WordAddress gives the alignment that atomic_ref needs.
  std::atomic_ref(*reinterpret_cast<uint32_t*>(memory_.physical_membase() + address))
      .store(ToMemoryOrder(value, endian), std::memory_order_release);
}

}  // namespace quor::gpu
