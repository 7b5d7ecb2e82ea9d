#pragma once

#include <cstdint>

#include "native/capture/guest_space.h"
#include "native/packet/frame_packet.h"
#include "native/xenos/registers.h"

namespace sarn::native {

// The game's Direct3D device object, read in place. Addresses are virtual unless said otherwise.
class GuestDevice {
 public:
  static constexpr uint32_t kViewportWords = 6;
  static constexpr uint32_t kRingPointerWord = 0x30;

  GuestDevice(GuestSpace memory, uint32_t address) : memory_(memory), bytes_(memory.At(address)) {}

  const GuestSpace& memory() const { return memory_; }

  uint32_t RingPointer() const { return Word(kRingPointerWord); }
  // Physical; 0 while the device has no ring.
  uint32_t RingPosition() const { return memory_.ToPhysical(RingPointer()); }
  const uint8_t* FetchConstants() const { return bytes_ + 0x480; }
  const uint8_t* FloatConstants(ShaderStage stage) const {
    return bytes_ + (stage == ShaderStage::kVertex ? 0x780 : 0x1780);
  }
  xenos_regs::RegisterImage Registers() const { return xenos_regs::RegisterImage(bytes_ + 0x2780); }
  uint32_t FenceAddress() const { return Word(0x2B10); }
  uint32_t FenceValue() const { return Word(0x2B1C); }
  uint32_t Declaration() const { return Word(0x2FD0); }
  uint32_t IndexBuffer() const { return Word(0x320C); }
  uint32_t ColorSurface(uint32_t target) const { return Word(0x3210 + 4 * target); }
  uint32_t DepthSurface() const { return Word(0x3220); }
  const uint8_t* Viewport() const { return bytes_ + 0x32C0; }
  uint32_t PixelShader() const { return Word(0x330C); }
  uint32_t VertexShader() const { return Word(0x3310); }
  uint32_t UserVertices() const { return Word(0x3618); }
  uint32_t UserIndices() const { return Word(0x361C); }

  // The arena offset of a copy of the registers; empty when the arena is full.
  std::optional<uint32_t> CopyRegisters(ByteArena& arena) const {
    return arena.Append({Registers().bytes(), xenos_regs::kImageBytes});
  }

 private:
  uint32_t Word(uint32_t offset) const { return LoadBig<uint32_t>(bytes_ + offset); }

  GuestSpace memory_;
  const uint8_t* bytes_;
};

}  // namespace sarn::native
