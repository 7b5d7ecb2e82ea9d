/*
 * Hands out consecutive pieces of one mapped buffer to the copies of a frame. Both forms of Copy
 * go through Receive, which checks for room, clears the piece, puts barriers around the recorded
 * command and moves used_ on. Create has to succeed first, as without memory every copy is
 * refused.
 */
#include "native/backend/dump/readback_buffer.h"

#include <algorithm>

namespace sarn::native {
namespace {

constexpr uint64_t kCopyAlignment = 256;

}  // namespace

bool ReadbackBuffer::Create(uint64_t bytes) {
  // memory_ is set only when both creation and mapping worked, so after a failure the next call
  // tries again.
  if (!memory_.empty()) return true;
  buffer_ = device_.createBuffer({.size = bytes, .heapType = rhi::RenderHeapType::READBACK});
  void* const data = rhi::IsValid(buffer_.get()) ? buffer_->map() : nullptr;
  if (data) memory_ = {static_cast<uint8_t*>(data), bytes};
  return data != nullptr;
}

template <typename RecordCopy>
std::span<const uint8_t> ReadbackBuffer::Receive(Frame& frame, uint64_t bytes,
                                                 const RecordCopy& record_copy) {
  if (bytes == 0 || !HasRoomFor(bytes)) return {};
  const std::span<uint8_t> place = memory_.subspan(used_, bytes);
  // Done by the host while recording, before the GPU writes. It removes what an earlier dump left
  // there, and the part of each row beyond the copied width stays zero.
  std::ranges::fill(place, 0);
  // The first barrier names the copy as what the second, which is for the host, has to wait for.
  passes_.BufferBarrier(frame, *buffer_, rhi::RenderBarrierStages::COPY);
  record_copy(used_);
  passes_.BufferBarrier(frame, *buffer_, rhi::RenderBarrierStages::COPY);
  // Each copy starts at a multiple of 256: after 1000 bytes the next begins at 1024.
  used_ = AlignUp(used_ + bytes, kCopyAlignment);
  return place;
}

std::span<const uint8_t> ReadbackBuffer::Copy(Frame& frame, Image& image,
                                              const rhi::RenderRect& rect, uint32_t row_pitch) {
  using Location = rhi::RenderTextureCopyLocation;
  const uint32_t width = rect.right - rect.left;
  const uint32_t height = rect.bottom - rect.top;
  const rhi::RenderBox box = {
      .left = rect.left, .top = rect.top, .right = rect.right, .bottom = rect.bottom};
  // Counts full rows, the last one included, in 64 bits.
  const uint64_t bytes = uint64_t{rhi::RenderFormatSize(image.format)} * row_pitch * height;
  return Receive(frame, bytes, [&](uint64_t offset) {
    // The transitions are part of the callback, so an image that finds no room is not touched.
    passes_.Transition(frame, image, rhi::RenderTextureLayout::COPY_SOURCE);
    frame.list.copyTextureRegion(
        Location::PlacedFootprint(buffer_.get(), image.format, width, height, 1, row_pitch, offset),
        Location::Subresource(image.texture.get()), 0, 0, 0, &box);
    passes_.Transition(frame, image, ReadLayout(image.format));
  });
}

std::span<const uint8_t> ReadbackBuffer::Copy(Frame& frame, const rhi::RenderBuffer& source,
                                              uint64_t bytes) {
  return Receive(frame, bytes, [&](uint64_t offset) {
    frame.list.copyBufferRegion({buffer_.get(), offset}, {&source}, bytes);
  });
}

}  // namespace sarn::native
