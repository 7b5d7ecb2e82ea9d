// The two directions between capture and a renderer.
#pragma once

#include <cstdint>
#include <span>

#include "native/packet/frame_packet.h"
#include "native/packet/guest_shader.h"

namespace sarn::native {

// What capture asks of a renderer.
class PacketConsumer {
 public:
  virtual ~PacketConsumer() = default;

  // These three are called in this order at a guest swap, on the game's Direct3D thread, with no
  // lock held. Nothing is called while sarn_native is "off", and the first only while it is "on".
  virtual void NoteGuestSwap(uint64_t frame) = 0;
  // May block until there is room. Returns false when the packet will never be recorded; capture
  // then frees that frame's fence copies, and no earlier frame's.
  virtual bool Submit(FramePacket&& packet) = 0;
  // A cleared packet that keeps its storage, or a new one.
  virtual FramePacket TakeSpare() = 0;

  // On the command processor's thread at each swap it processes, after the held-back fence value
  // was released. In every mode.
  virtual void WaitForGuestSwap() = 0;

  // On the creating guest thread, at every creation and in every mode. `container` is only valid
  // during the call.
  virtual void OnShaderCreated(std::span<const uint8_t> container, uint64_t hash,
                               ShaderStage stage) = 0;
};

// What a renderer tells capture, from its render thread. For each packet, in frame order:
//   ApplyFenceCopies, DrawsRecorded after each draw, FenceCopiesRecorded;
// or, for a packet that was accepted and is then dropped, FenceCopiesRecorded alone.
class CaptureFeedback {
 public:
  virtual ~CaptureFeedback() = default;

  // Gives the packet's draws the geometry that was copied at GPU fences.
  virtual void ApplyFenceCopies(FramePacket& packet) = 0;
  // The first `count` draws of that packet no longer need guest memory. Takes no lock.
  virtual void DrawsRecorded(uint32_t count) = 0;
  // Neither this frame nor an earlier one needs guest memory any more. Any thread.
  virtual void FenceCopiesRecorded(uint64_t frame) = 0;

  // The samples that passed for the end issue `serial` of a guest query object.
  virtual void PublishQueryResult(uint32_t query, uint32_t serial, uint64_t samples) = 0;
};

}  // namespace sarn::native
