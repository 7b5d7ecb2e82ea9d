// The records of a frame packet. Fields are in host byte order; blocks in an arena are byte for
// byte as in guest memory, that is big-endian. Buffer addresses are physical.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "native/packet/guest_shader.h"

namespace sarn::native {

inline constexpr uint32_t kMaxVertexElements = 16;
inline constexpr uint32_t kMaxStreams = 4;
inline constexpr uint32_t kMaxClearRects = 8;
inline constexpr uint32_t kFetchBlockBytes = 768;
inline constexpr uint32_t kConstantBlockBytes = kFloatConstants * kFloatConstantBytes;

enum class CommandKind : uint8_t { kDraw, kClear, kResolve, kQuery };

struct Command {
  CommandKind kind = CommandKind::kDraw;
  uint32_t index = 0;  // Into the packet's vector of that kind.
  // Where the device was writing GPU commands; tells a recording into a command buffer apart.
  uint32_t ring_position = 0;
};

// Has no padding: vertex layouts are hashed and compared as bytes.
struct VertexElement {
  uint16_t stream = 0;
  uint16_t offset = 0;
  uint32_t type = 0;
  uint8_t method = 0;
  uint8_t usage = 0;
  uint8_t usage_index = 0;
  uint8_t zero = 0;
  bool operator==(const VertexElement&) const = default;
};

// Has no padding: streams are hashed as bytes.
struct StreamDesc {
  uint32_t address = 0;  // 0: unbound, or stream 0 of a user-pointer draw.
  uint32_t size = 0;
  uint32_t offset = 0;
  uint32_t stride = 0;
  uint32_t endian = 0;  // 0 none, 1 8-in-16, 2 8-in-32, 3 16-in-32.
  bool operator==(const StreamDesc&) const = default;
};

// The indices and vertices that a draw reads in guest memory. All of it comes from the game
// unchecked: a range may leave its buffer, and a buffer may leave guest memory.
struct DrawGeometry {
  bool indexed = false;
  bool index32 = false;
  int32_t base_vertex = 0;
  uint32_t start = 0;  // First index, or first vertex when not indexed.
  uint32_t count = 0;
  uint32_t ib_address = 0;  // 0 for user-pointer draws.
  uint32_t ib_size = 0;
  std::array<StreamDesc, kMaxStreams> streams{};

  uint32_t IndexBytes() const { return index32 ? 4 : 2; }
};

// A copy of a draw's geometry, made at the call or at a GPU fence. Offsets are arena offsets.
struct GeometrySnapshot {
  uint32_t first_vertex = 0;
  uint32_t snapshot_vertices = 0;  // Vertices in every copied stream; 0: there is no snapshot.
  // Only streams with an address, a stride and an offset below their size are copied.
  std::array<uint32_t, kMaxStreams> stream_snapshot_offsets{};
  uint32_t index_snapshot_offset = 0;  // The copy begins at index `start`.
  uint32_t index_snapshot_bytes = 0;
};

struct DrawCommand : DrawGeometry, GeometrySnapshot {
  // Sets the members, and nothing between them: capture makes one for every draw, and a
  // value-initialised one would first have all its bytes cleared, with a string instruction that
  // is slow to start.
  DrawCommand();
  // With its vertex elements, which are then not cleared first; those past the count are 0.
  DrawCommand(const std::array<VertexElement, kMaxVertexElements>& elements, int32_t element_count)
      : element_count(element_count), elements(elements) {}

  uint32_t primitive = 0;

  // A user-pointer draw takes stream 0, and its indices, from the arena. Its byte counts stay 0
  // when the game never delivered the data.
  bool inline_data = false;
  uint32_t inline_vertex_offset = 0;
  uint32_t inline_vertex_bytes = 0;
  uint32_t inline_index_offset = 0;
  uint32_t inline_index_bytes = 0;

  uint64_t vs_hash = 0;  // 0: unknown.
  uint64_t ps_hash = 0;  // 0: none or unknown.
  uint64_t ps_ucode_hash = 0;

  // Arena offsets. Within a packet equal offsets mean equal bytes: unchanged blocks are shared.
  uint32_t regs_offset = 0;
  uint32_t fetch_offset = 0;
  uint32_t vs_consts_offset = 0;  // Only the runs of `vs_constants` are defined.
  uint32_t ps_consts_offset = 0;  // Only the runs of `ps_constants` are defined.
  uint16_t vs_const_count = kFloatConstants;
  uint16_t ps_const_count = kFloatConstants;
  const ConstantUse* vs_constants = nullptr;  // Never null in a captured draw.
  const ConstantUse* ps_constants = nullptr;

  int32_t element_count = 0;
  std::array<VertexElement, kMaxVertexElements> elements{};

  // Guest addresses of the bound surface objects; 0: none.
  std::array<uint32_t, 4> rt_surface{};
  uint32_t depth_surface = 0;

  uint64_t data_hash = 0;  // DrawDataHash() at the call; 0 without sarn_native_check_draw_data.

  std::span<const VertexElement> Elements() const {
    return {elements.data(), static_cast<size_t>(element_count)};
  }
};

// Defined apart from its declaration, so that it is not trivial and a DrawCommand{} is not cleared
// whole first; inline, so that capture builds a draw without a call.
inline DrawCommand::DrawCommand() = default;

// Right and bottom are exclusive.
struct ClearRect {
  int32_t x1 = 0;
  int32_t y1 = 0;
  int32_t x2 = 0;
  int32_t y2 = 0;
  bool operator==(const ClearRect&) const = default;
};

struct ClearCommand {
  uint32_t flags = 0;  // Bits 0-3 colour targets, bit 4 depth, bit 5 stencil.
  uint32_t color = 0;  // 0xAARRGGBB.
  uint32_t stencil = 0;
  float depth = 0;
  uint32_t regs_offset = 0;  // The registers after the game's Clear.
  uint32_t rect_count = 0;   // More rectangles take further commands with the same registers.
  std::array<ClearRect, kMaxClearRects> rects{};

  std::span<const ClearRect> Rects() const { return {rects.data(), rect_count}; }
};

struct ResolveCommand {
  static constexpr uint32_t kFetchConstantWord = 7;

  uint32_t flags = 0;
  uint32_t dest_texture = 0;  // Guest texture object.
  uint32_t regs_offset = 0;   // The registers before the game's Resolve.
  ClearRect src_rect;
  bool has_src_rect = false;
  int32_t dest_x = 0;
  int32_t dest_y = 0;
  bool has_dest_point = false;
  std::array<float, 4> clear_color{};
  float clear_depth = 0;
  uint32_t dest_level = 0;
  uint32_t dest_slice = 0;  // Or cube face.
  // The start of the texture object; all zero without one. Its base address is made physical.
  std::array<uint32_t, 13> texture_header{};

  std::span<const uint32_t, 6> DestFetchConstant() const {
    return std::span(texture_header).subspan<kFetchConstantWord, 6>();
  }
};

struct QueryCommand {
  uint32_t query = 0;   // Guest query object.
  uint32_t serial = 0;  // Counts the object's end issues from 1; 0 for a begin.
  bool begin = false;
};

}  // namespace sarn::native
