#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "native/packet/frame_packet.h"

namespace sarn::native {

// The game's pre-recorded command buffers. A command captured while the device was writing into
// such a buffer does not draw there: it is moved out of the frame and appended wherever the buffer
// is run. A buffer becomes known at its first run. Game's Direct3D thread only.
class CommandBuffers {
 public:
  // A run that wrote more than this to the command ring is not scanned.
  static constexpr uint32_t kMaxRunBytes = 4096;

  // Replays every buffer that `ring`, the commands written by one run call, jumps to.
  void OnRun(std::span<const uint8_t> ring, FramePacket& frame);
  // Takes the recordings of known buffers that were not run out of a finished frame.
  void Settle(FramePacket& frame);

  void LogStatistics();

 private:
  struct RecordedBuffer {
    uint32_t start = 0;
    uint64_t end = 0;
    FramePacket packet;
  };
  struct Statistics {
    uint32_t runs = 0;
    uint32_t replayed = 0;
    uint32_t recorded = 0;
    uint32_t empty_runs = 0;
  };

  void Run(uint32_t start, uint64_t end, FramePacket& frame);
  RecordedBuffer& BufferFor(uint32_t start, uint64_t end);

  std::vector<RecordedBuffer> buffers_;
  Statistics stats_;
};

}  // namespace sarn::native
