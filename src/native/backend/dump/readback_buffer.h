#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "native/backend/targets/render_passes.h"

namespace sarn::native {

// Collects the copies of one frame in memory that the host can read. Each copy ends the open pass
// and returns the place of its bytes, which arrive with the frame's fence and stay until Restart();
// that place is empty, and nothing is recorded, when there is no room. Render thread only.
class ReadbackBuffer {
 public:
  ReadbackBuffer(rhi::RenderDevice& device, RenderPasses& passes)
      : device_(device), passes_(passes) {}

  // Makes the buffer unless there is one, of whatever size. False when the device refuses.
  bool Create(uint64_t bytes);
  void Restart() { used_ = 0; }

  // A rectangle of level 0, in rows of `row_pitch` texels that are padded with zeros. Leaves the
  // image ready to be sampled.
  std::span<const uint8_t> Copy(Frame& frame, Image& image, const rhi::RenderRect& rect,
                                uint32_t row_pitch);
  // `source` is ready to be copied from.
  std::span<const uint8_t> Copy(Frame& frame, const rhi::RenderBuffer& source, uint64_t bytes);

  bool HasRoomFor(uint64_t bytes) const { return used_ + bytes <= memory_.size(); }

 private:
  template <typename RecordCopy>
  std::span<const uint8_t> Receive(Frame& frame, uint64_t bytes, const RecordCopy& record_copy);

  rhi::RenderDevice& device_;
  RenderPasses& passes_;
  std::unique_ptr<rhi::RenderBuffer> buffer_;
  std::span<uint8_t> memory_;  // Empty while there is no buffer.
  uint64_t used_ = 0;
};

}  // namespace sarn::native
