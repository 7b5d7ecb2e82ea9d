#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "native/capture/device_shadow.h"
#include "native/capture/guest_device.h"
#include "native/capture/shader_registry.h"
#include "native/packet/frame_packet.h"

namespace sarn::native {

// The arguments of one of the game's draw calls.
struct DrawCall {
  bool indexed = false;
  uint32_t primitive = 0;
  int32_t base_vertex = 0;
  uint32_t start = 0;
  uint32_t count = 0;
};

// The streams, as bits, that the draw does not read: the backend binds, and a shader that fetches
// its own vertices finds, only those that an element of the declaration names. Without a
// declaration nothing tells which it reads, and none counts as unread.
uint32_t UnreadStreams(std::span<const VertexElement> elements);

// Turns the device's state at a draw call into a DrawCommand. Fetch and float constants that did
// not change since the packet's previous draw share its blocks. Game's Direct3D thread only.
class DrawRecorder {
 public:
  DrawRecorder(DeviceShadow& shadow, const ShaderRegistry& shaders)
      : shadow_(shadow), shaders_(shaders) {}

  // Appends the draw, with its geometry in the bound buffers. Null when the arena is full.
  DrawCommand* Record(FramePacket& packet, const GuestDevice& device, const DrawCall& call);
  // UnreadStreams() of the last draw recorded.
  uint32_t unread_streams() const { return last_elements_.unread_streams; }
  // A float-constant slot takes up room only as far as its last constant in use: a whole block for
  // every slot would spread a frame over four times the pages and make capture twice as slow. This
  // pads the arena's end, so that every slot can be read whole.
  static void FinishPacket(FramePacket& packet);

  void LogStatistics();

 private:
  // In bytes.
  struct Traffic {
    uint64_t compared = 0;
    uint64_t copied = 0;
  };

  // What a draw's description was made from, so that the next draw with the same words can take
  // the same description: the objects bound, and the words read from them.
  struct ShaderWords {
    uint32_t vertex = 0;
    uint32_t pixel = 0;
    uint32_t generation = 0;  // Of the registry; 0 is none.
    bool operator==(const ShaderWords&) const = default;
  };
  static constexpr uint32_t kGuestElementBytes = 12;
  struct ElementWords {
    uint32_t declaration = 0;
    uint32_t count = 0;  // At most kMaxVertexElements.
    std::array<uint8_t, kMaxVertexElements * kGuestElementBytes> elements{};
  };
  struct Shaders {
    ShaderWords words;
    ShaderInfo vertex;
    ShaderInfo pixel;
  };
  // The physical address of a buffer, found from its address word.
  struct BufferAddress {
    uint32_t word = 0;
    uint32_t physical = 0;
  };
  struct Elements {
    ElementWords words;
    std::array<VertexElement, kMaxVertexElements> elements{};
    uint32_t named_streams = 0;
    uint32_t unread_streams = 0;
  };

  void DescribeShaders(const GuestDevice& device, DrawCommand& draw);
  void DescribeBuffers(const GuestDevice& device, DrawCommand& draw);
  // All kMaxVertexElements of them, those past the declaration's count 0.
  const Elements& DescribeElements(const GuestDevice& device);
  void StoreConstants(FramePacket& packet, const GuestDevice& device, const DrawCommand* previous,
                      DrawCommand& draw);
  uint32_t StoreFetchConstants(ByteArena& arena, const uint8_t* source, const uint32_t* previous);
  uint32_t StoreFloatConstants(ByteArena& arena, const GuestDevice& device, ShaderStage stage,
                               const ConstantUse& use, const uint32_t* previous);

  DeviceShadow& shadow_;
  ShaderLookupCache shaders_;
  PhysicalTranslation translation_;
  Shaders last_shaders_;
  BufferAddress last_indices_;
  std::array<BufferAddress, kMaxStreams> last_streams_{};
  Elements last_elements_;
  ConstantBlock scratch_{};
  Traffic fetch_traffic_;
  std::array<Traffic, 2> float_traffic_;  // By stage.
};

}  // namespace sarn::native
