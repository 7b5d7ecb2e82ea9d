#pragma once

#include <volk.h>

#include <atomic>
#include <cstdint>

#include "render_interface/command_list.h"

namespace rhi {

// The layout and RenderBarrierStages in which the barriers recorded so far leave a texture or a
// buffer. A list is recorded as if every list before it had run; one that does not run gives back
// what it changed, unless a barrier recorded since has changed it again. Any thread.
class BarrierState {
 public:
  struct Value {
    VkImageLayout layout = VK_IMAGE_LAYOUT_UNDEFINED;
    uint32_t stages = RenderBarrierStages::NONE;
  };
  // What one barrier changed, for a list to give back.
  struct Change {
    BarrierState* state;
    uint64_t before;
    uint64_t after;

    Value Before() const { return Unpack(before); }
  };

  Value Load() const { return Unpack(word_.load(std::memory_order_relaxed)); }

  Change Exchange(Value value) {
    uint64_t before = word_.load(std::memory_order_relaxed);
    uint64_t after = 0;
    do {
      after = Pack(value, Generation(before) + 1);
    } while (!word_.compare_exchange_weak(before, after, std::memory_order_relaxed));
    return {this, before, after};
  }

  // Returns to the state before the change, if nothing has changed it since. Changes are given back
  // newest first, each once, so that every one finds what the one after it left.
  static void GiveBack(const Change& change) {
    uint64_t expected = change.after;
    change.state->word_.compare_exchange_strong(expected, change.before, std::memory_order_relaxed);
  }

 private:
  // The layout takes the low 32 bits, the stages the next 8; the rest counts changes, so that a
  // later change never looks like an earlier one.
  static uint64_t Pack(Value value, uint64_t generation) {
    return uint64_t{static_cast<uint32_t>(value.layout)} | uint64_t{value.stages & 0xFF} << 32 |
           generation << 40;
  }
  static Value Unpack(uint64_t word) {
    return {static_cast<VkImageLayout>(static_cast<uint32_t>(word)),
            static_cast<uint32_t>(word >> 32 & 0xFF)};
  }
  static uint64_t Generation(uint64_t word) { return word >> 40; }

  std::atomic<uint64_t> word_ = 0;
};

}  // namespace rhi
