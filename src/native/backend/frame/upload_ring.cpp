/*
 * Maps upload-heap buffers and hands out pieces of them: Allocate() moves a cursor through the
 * open chunk and calls OpenNextChunk() when a request does not fit. Chunks are created on demand,
 * and Restart() goes back to the first for reuse.
 */
#include "native/backend/frame/upload_ring.h"

#include <algorithm>

namespace sarn::native {

std::optional<MappedBuffer> MappedBuffer::Create(rhi::RenderDevice& device, uint64_t bytes,
                                                 uint32_t flags) {
  constexpr uint64_t kSmallestBuffer = 16;
  auto buffer =
      device.createBuffer({std::max(bytes, kSmallestBuffer), rhi::RenderHeapType::UPLOAD, flags});
  if (!rhi::IsValid(buffer.get())) return std::nullopt;
  auto* data = static_cast<uint8_t*>(buffer->map());
  if (!data) return std::nullopt;
  return MappedBuffer{std::move(buffer), data};
}

std::optional<UploadRing::Allocation> UploadRing::Upload(std::span<const uint8_t> bytes,
                                                         uint64_t alignment) {
  const std::optional<Allocation> allocation = Allocate(bytes.size(), alignment);
  if (allocation) std::copy_n(bytes.data(), bytes.size(), allocation->data);
  return allocation;
}

void UploadRing::Restart() {
  next_chunk_ = 0;
  // This lies past the end of a chunk, so the next Allocate(), even of zero bytes, opens a chunk
  // first.
  cursor_ = kNoOpenChunk;
}

bool UploadRing::OpenNextChunk() {
  // A chunk is created only when the kept ones are used up. On failure nothing has changed, so a
  // later request can try again.
  if (next_chunk_ == chunks_.size()) {
    using Flags = rhi::RenderBufferFlags;
    std::optional<MappedBuffer> chunk = MappedBuffer::Create(
        device_, kChunkBytes,
        Flags::VERTEX | Flags::INDEX | Flags::CONSTANT | Flags::DEVICE_ADDRESS);
    if (!chunk) return false;
    chunks_.push_back(std::move(*chunk));
  }
  const MappedBuffer& chunk = chunks_[next_chunk_++];
  open_ = {chunk.buffer.get(), 0, chunk.data, chunk.buffer->getDeviceAddress()};
  return true;
}

}  // namespace sarn::native
