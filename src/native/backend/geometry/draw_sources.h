#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "base/guest_memory.h"
#include "native/backend/geometry/vertex_convert.h"
#include "native/packet/frame_packet.h"

namespace sarn::native {

// No stream is converted into more than this; only a nonsensical stride or size asks for it.
inline constexpr uint64_t kMaxConvertedBytes = PhysicalMemory::kSize;

enum class DataOrigin : uint8_t { kGuestMemory, kInline, kSnapshot };

struct StreamSource {
  DataOrigin origin = DataOrigin::kGuestMemory;
  GuestVertices vertices;  // At least one.
  // Vertices before the one that the draw call numbers 0.
  uint32_t skipped = 0;
};

struct IndexSource {
  DataOrigin origin = DataOrigin::kGuestMemory;
  std::span<const uint8_t> bytes;  // Big-endian; at least one index.
  uint32_t index_bytes = 2;
  uint32_t start = 0;  // The draw's first index, which may lie beyond the data.

  uint32_t count() const { return static_cast<uint32_t>(bytes.size()) / index_bytes; }

  // The draw's index number `i`; empty beyond the data.
  std::optional<uint32_t> At(uint32_t i) const {
    const uint64_t position = uint64_t{start} + i;
    if (position >= count()) return std::nullopt;
    const uint8_t* index = bytes.data() + position * index_bytes;
    return index_bytes == 4 ? LoadBig<uint32_t>(index) : LoadBig<uint16_t>(index);
  }
};

// Finds the bytes that one draw reads: in the packet when the game passed them inline or capture
// copied them, else in guest memory. Every range that it returns has been checked.
class DrawSources {
 public:
  // A vertex shader that fetches its own vertices may name any of them, so it cannot use a copy.
  DrawSources(const FramePacket& packet, const DrawCommand& draw, PhysicalMemory memory,
              bool indirect_fetch)
      : packet_(packet),
        draw_(draw),
        memory_(memory),
        indirect_fetch_(indirect_fetch),
        from_snapshot_(draw.snapshot_vertices != 0 && !indirect_fetch) {}

  const DrawCommand& draw() const { return draw_; }
  bool indirect_fetch() const { return indirect_fetch_; }
  // The guest's number of the vertex that the host's draw call numbers 0.
  uint32_t first_vertex() const { return from_snapshot_ ? draw_.first_vertex : 0; }

  bool IsInline(uint32_t stream) const { return stream == 0 && draw_.inline_data; }
  // The whole stream as the game bound or passed it; empty when it has no data.
  std::span<const uint8_t> StreamBytes(uint32_t stream) const;

  // Empty when there is no data, or too much for the format.
  std::optional<StreamSource> Stream(uint32_t stream,
                                     const vertex_layout::StreamFormat& format) const;
  std::optional<IndexSource> Indices() const;

 private:
  const FramePacket& packet_;
  const DrawCommand& draw_;
  PhysicalMemory memory_;
  bool indirect_fetch_;
  bool from_snapshot_;
};

}  // namespace sarn::native
