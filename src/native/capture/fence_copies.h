#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "base/guest_memory.h"
#include "native/packet/frame_packet.h"

namespace sarn::native {

// A draw whose geometry the game may reuse once `fence` is reached.
struct PendingCopy {
  uint64_t frame = 0;
  uint32_t draw = 0;  // Index among its packet's draws.
  uint32_t fence = 0;
  DrawGeometry geometry;
  // Bits of the streams that the draw does not read, which the copy leaves out: one left bound
  // from an earlier mesh need not cover this draw's vertices, and would cost it the copy.
  uint32_t unread_streams = 0;
};

// Geometry copied at GPU fences, kept by frame until the frame's packet is recorded.
// Not thread-safe.
class FenceCopies {
 public:
  // The bytes copied; empty when the draw was given up and will read guest memory.
  std::optional<uint32_t> Copy(const PendingCopy& pending, const PhysicalMemory& memory);
  // Hands the packet its frame's copies, and releases those of earlier frames.
  void Install(FramePacket& packet);
  void ReleaseThrough(uint64_t frame);
  void Release(uint64_t frame);

 private:
  struct FenceCopy {
    uint32_t draw;
    GeometrySnapshot snapshot;
  };
  struct FrameCopies {
    ByteArena arena;
    std::vector<FenceCopy> copies;
  };

  FrameCopies& CopiesOf(uint64_t frame);
  void Recycle(std::map<uint64_t, FrameCopies>::iterator frame);

  std::map<uint64_t, FrameCopies> frames_;
  std::vector<FrameCopies> spares_;
};

}  // namespace sarn::native
