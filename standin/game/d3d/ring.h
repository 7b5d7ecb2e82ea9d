// A device's command stream and GPU fence. All state lives in the device's words.
#pragma once

#include "standin/game/d3d/layout.h"
#include "standin/game/guest.h"

namespace game {

// Type-3 packets.
enum class Opcode : uint32_t {
  kNop = static_cast<uint32_t>(quor::guest::Pm4::kNop),
  kDraw = 0x22,
  kLoadMicrocode = 0x27,
  kSetConstant = 0x2D,
  kIndirectBuffer = static_cast<uint32_t>(quor::guest::Pm4::kIndirectBuffer),
  kFenceWrite = static_cast<uint32_t>(quor::guest::Pm4::kFenceWrite),
  kSwap = static_cast<uint32_t>(quor::guest::Pm4::kSwap),
};

class Ring {
 public:
  Ring(Guest guest, uint32_t device) : guest_(guest), device_(device) {}

  // Allocates the ring and the fence word, and tells the GPU.
  void Create() const;

  // Appends a packet's header and returns where its data words go.
  uint32_t BeginPacket(Opcode opcode, uint32_t data_words) const;

  template <typename... Words>
  void Packet(Opcode opcode, Words... words) const {
    uint32_t at = BeginPacket(opcode, sizeof...(words));
    ((guest_.Store(at, words), at += 4), ...);
  }

  // Sends packets to other memory until EndRecording(), which returns the address after the last.
  void BeginRecording(uint32_t start, uint32_t bytes) const;
  uint32_t EndRecording() const;

  uint32_t next_fence() const { return Get(device_word::kFenceValue); }
  // Appends the next fence, hands everything to the GPU and returns the fence's value.
  uint32_t InsertFence() const;
  // Inserts the fence first if it is still to come.
  bool PollFence(uint32_t fence) const;

 private:
  uint32_t Get(uint32_t word) const { return guest_.Load(device_ + word); }
  void Set(uint32_t word, uint32_t value) const { guest_.Store(device_ + word, value); }
  bool Recording() const { return Get(device_word::kParkedWritePointer) != 0; }
  uint32_t HalfAround(uint32_t pointer) const;
  void MoveTo(uint32_t pointer) const;
  void ChangeHalves() const;
  void Kick() const;

  Guest guest_;
  uint32_t device_;
};

}  // namespace game
