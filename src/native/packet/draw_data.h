// The index and vertex bytes that a draw reads in guest memory: their extent, hash and copy.
// Every size is computed in 64 bits, and no range that leaves guest memory is read.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "base/guest_memory.h"
#include "native/packet/byte_arena.h"
#include "native/packet/commands.h"

namespace sarn::native {

// [first, end).
struct VertexRange {
  uint64_t first = 0;
  uint64_t end = 0;

  bool empty() const { return first >= end; }
  bool operator==(const VertexRange&) const = default;
};

// The vertices that big-endian indices name. An index of all ones restarts a strip and names none.
VertexRange ScanIndices(std::span<const uint8_t> indices, bool index32);

// A sampled hash of the draw's bytes in guest memory, never of a copy. Capture and the backend both
// take it, so a difference shows that the game rewrote the data in between. Of 32-bit indices none
// is skipped: with a restart index among them only the indices are hashed.
inline constexpr uint64_t kDrawDataSeed = 0x14650FB0739D0383;
uint64_t DrawDataHash(const DrawCommand& draw, const PhysicalMemory& memory);

// The geometry less the streams whose bits are set.
DrawGeometry WithoutStreams(DrawGeometry draw, uint32_t streams);

// Appends the draw's indices and the vertices they name. Empty, with the arena as it was, when the
// draw reads nothing, reads outside its buffers or spans more than kMaxSnapshotVertices.
inline constexpr uint32_t kMaxSnapshotVertices = 0x100000;
std::optional<GeometrySnapshot> CopyGeometry(const DrawGeometry& draw, const PhysicalMemory& memory,
                                             ByteArena& arena);

}  // namespace sarn::native
