#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "native/packet/frame_packet.h"
#include "standin/game/formats/texture_tiler.h"
#include "standin/game/formats/vertex_packer.h"

namespace sarn::test {

using Float4 = std::array<float, 4>;
using Rect = native::ClearRect;

// Colours are 0xAARRGGBB throughout.
inline constexpr uint32_t kBlack = 0xFF000000, kWhite = 0xFFFFFFFF;
inline constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;
Float4 ColorOf(uint32_t argb);

inline constexpr uint32_t kClearColor = 0x0F, kClearDepth = 0x10, kClearStencil = 0x20;
// Resolve flags; 0 to 3 is a colour target.
inline constexpr uint32_t kResolveDepth = 4, kResolveClearsColor = 0x100,
                          kResolveClearsDepth = 0x200;

struct Shaders {
  uint64_t vertex = 0;
  uint64_t pixel = 0;
};

// Sets a draw's vertex declaration.
void Declare(native::DrawCommand& draw, std::initializer_list<game::VertexElement> elements);

// Writes a frame packet as capture would: state is set, and each command takes a copy of it.
// It starts with one 8:8:8:8 colour target at EDRAM base 0 and a depth surface at base 0x2D0, the
// whole of them as viewport, pixel centres at .5, and no test, blending or culling.
class PacketBuilder {
 public:
  using Register = native::xenos_regs::Register;

  explicit PacketBuilder(uint32_t width = 1280, uint32_t height = 720);

  native::FramePacket& packet() { return packet_; }
  // Empties the packet and keeps the state.
  void Restart();

  void Set(Register reg, uint32_t word);
  void SetFloat(Register reg, float value);
  // Also makes the whole surface the viewport. MSAA code 1 is two samples, 2 is four.
  void SetSurface(uint32_t width, uint32_t height, uint32_t msaa_code = 0);
  // Also switches its writes on.
  void SetColorTarget(uint32_t target, uint32_t edram_base, uint32_t format = 0);
  // A negative height turns the picture upside down.
  void SetViewport(float x, float y, float width, float height);
  void SetScissor(Rect rect);

  void SetShaders(Shaders shaders) { shaders_ = shaders; }
  void SetVertexConstant(uint32_t index, Float4 value) { SetConstant(vs_constants_, index, value); }
  void SetPixelConstant(uint32_t index, Float4 value) { SetConstant(ps_constants_, index, value); }
  void SetTexture(uint32_t slot, const game::FetchConstant& fetch);

  // Copies bytes into the arena and returns their offset.
  uint32_t Append(std::span<const uint8_t> bytes);
  // A pixel position of the surface in clip space.
  Float4 Clip(float x, float y, float z = 0) const;

  // Each returns its record, to be changed until the next one of its kind.
  // `geometry` has the primitive, the declaration and the data; the state is added here.
  native::DrawCommand& Draw(const native::DrawCommand& geometry);
  // An inline strip over a rectangle of the surface, with iPosition0 in clip space and iTexCoord0
  // from (0, 0) at the top left to (1, 1).
  native::DrawCommand& DrawRect(Rect rect, float z = 0);
  // The same with `argb` as pixel constant c0.
  native::DrawCommand& FillRect(Rect rect, uint32_t argb, float z = 0);
  native::ClearCommand& Clear(uint32_t flags, uint32_t argb, float depth = 1, uint32_t stencil = 0);
  native::ResolveCommand& Resolve(const game::FetchConstant& destination, uint32_t flags = 0);
  // Resolves colour target 0 into the front buffer.
  native::ResolveCommand& Present(const game::FetchConstant& destination);
  void BeginQuery(uint32_t query) { packet_.Add(native::QueryCommand{query, 0, true}); }
  void EndQuery(uint32_t query, uint32_t serial) {
    packet_.Add(native::QueryCommand{query, serial, false});
  }

 private:
  // Draws share a block in the arena for as long as it does not change.
  struct Block {
    explicit Block(size_t size) : bytes(size) {}

    std::vector<uint8_t> bytes;
    std::optional<uint32_t> offset;
  };

  static void SetWord(Block& block, size_t at, uint32_t word);
  static void SetConstant(Block& block, uint32_t index, Float4 value);
  uint32_t OffsetOf(Block& block);

  native::FramePacket packet_;
  Block registers_{native::xenos_regs::kImageBytes};
  Block fetch_{native::kFetchBlockBytes};
  Block vs_constants_{native::kConstantBlockBytes};
  Block ps_constants_{native::kConstantBlockBytes};
  Shaders shaders_;
  float width_ = 0;
  float height_ = 0;
};

}  // namespace sarn::test
