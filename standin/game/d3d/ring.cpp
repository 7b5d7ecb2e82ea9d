#include "standin/game/d3d/ring.h"

namespace game {
namespace {

namespace abi = quor::guest;

// The ring is written a half at a time, so that no packet wraps and only a change of halves has to
// ask where the GPU is.
constexpr uint32_t kHalfBytes = 0x100000;
constexpr uint32_t kFenceStep = 2;
constexpr uint32_t kPollMicroseconds = 100;

}  // namespace

void Ring::Create() const {
  const uint32_t ring = guest_.AllocatePhysical(2 * kHalfBytes);
  Set(device_word::kRing, ring);
  MoveTo(ring);
  Set(device_word::kFenceAddress, guest_.AllocatePhysical(4));
  Set(device_word::kFenceValue, kFenceStep);
  Set(device_word::kHasGpu, sarnfs_mmio_store(abi::kGpuRingBase, Physical(ring)));
  sarnfs_mmio_store(abi::kGpuRingWords, 2 * kHalfBytes / 4);
}

uint32_t Ring::BeginPacket(Opcode opcode, uint32_t data_words) const {
  const uint32_t bytes = 4 + 4 * data_words;
  // The last word stays free, so that the write pointer never leaves its half.
  if (Get(device_word::kWritePointer) + bytes >= Get(device_word::kWriteLimit)) {
    if (Recording()) sarnfs_unimplemented("growing a full command buffer");
    ChangeHalves();
  }
  const uint32_t at = Get(device_word::kWritePointer);
  guest_.Store(at, abi::Pm4Header(static_cast<uint32_t>(opcode), data_words));
  Set(device_word::kWritePointer, at + bytes);
  return at + 4;
}

void Ring::BeginRecording(uint32_t start, uint32_t bytes) const {
  Set(device_word::kParkedWritePointer, Get(device_word::kWritePointer));
  Set(device_word::kWritePointer, start);
  Set(device_word::kWriteLimit, start + bytes);
}

uint32_t Ring::EndRecording() const {
  // The host places some commands by the write pointer after their call; this keeps those inside.
  Packet(Opcode::kNop, 0u);
  const uint32_t end = Get(device_word::kWritePointer);
  MoveTo(Get(device_word::kParkedWritePointer));
  Set(device_word::kParkedWritePointer, 0);
  return end;
}

uint32_t Ring::InsertFence() const {
  if (Recording()) sarnfs_unimplemented("a fence inside a command buffer");
  const uint32_t fence = next_fence();
  Packet(Opcode::kFenceWrite, 0u, Physical(Get(device_word::kFenceAddress)) | abi::kEndian8In32,
         fence);
  Set(device_word::kFenceValue, fence + kFenceStep);
  Kick();
  return fence;
}

bool Ring::PollFence(uint32_t fence) const {
  if (fence == next_fence()) InsertFence();
  const uint32_t reached = guest_.LoadShared(Get(device_word::kFenceAddress));
  return !Get(device_word::kHasGpu) || static_cast<int32_t>(reached - fence) >= 0;
}

uint32_t Ring::HalfAround(uint32_t pointer) const {
  return pointer - (pointer - Get(device_word::kRing)) % kHalfBytes;
}

void Ring::MoveTo(uint32_t pointer) const {
  Set(device_word::kWritePointer, pointer);
  Set(device_word::kWriteLimit, HalfAround(pointer) + kHalfBytes);
}

void Ring::ChangeHalves() const {
  const uint32_t ring = Get(device_word::kRing);
  const uint32_t pointer = Get(device_word::kWritePointer);
  const uint32_t half = HalfAround(pointer);
  Kick();
  while (Get(device_word::kHasGpu) &&
         HalfAround(ring + 4 * sarnfs_mmio_load(abi::kGpuRingReadIndex)) != half) {
    if (!guest_.Sleep(kPollMicroseconds)) {
      // The GPU may still be reading the other half, and will not be given anything more.
      Set(device_word::kHasGpu, 0);
      return MoveTo(half);
    }
  }
  for (uint32_t at = pointer; at < half + kHalfBytes; at += 4) guest_.Store(at, abi::kPm4Filler);
  MoveTo(half == ring ? ring + kHalfBytes : ring);
}

void Ring::Kick() const {
  if (!Get(device_word::kHasGpu)) return;
  sarnfs_mmio_store(abi::kGpuRingWriteIndex,
                    (Get(device_word::kWritePointer) - Get(device_word::kRing)) / 4);
}

}  // namespace game
