/*
 * Converts the newest resolve at an address into a buffer in guest layout and returns the buffer's
 * device address. Calls for the same resolve reuse the buffer while it is large enough.
 */
#include "native/backend/targets/memory_images.h"

#include <algorithm>

#include "native/backend/frame/frame_observer.h"

namespace sarn::native {

uint64_t MemoryImages::ResolvedMemory(Frame& frame, uint32_t address, uint64_t stream_bytes) {
  ResolvedTexture* const texture =
      resolved_.ResolveCurrent(frame, address) ? resolved_.Latest(address) : nullptr;
  if (!texture || !writer_.available()) return 0;
  const std::optional<GuestLayout> layout = GuestLayout::Of(texture->shape, texture->fetch);
  if (!layout || frame.memory.Range(address, layout->Bytes()).empty()) return 0;

  // No stream of guest data can be longer than a chunk either.
  const uint64_t bytes = std::max(layout->Bytes(), std::min(stream_bytes, UploadRing::kChunkBytes));
  auto& [buffer, serial] = images_[address];
  // A larger stream also forces a new conversion, even when the serial matches.
  if (buffer.capacity < bytes || serial != texture->serial) {
    if (!buffer.Reserve(device_, frame.retired, bytes)) return 0;
    // Stored only once the buffer is there, so a failed reservation is tried again on the next
    // call.
    serial = texture->serial;
    writer_.WriteGuestLayout(frame, *texture, *layout, buffer);
    passes_.BufferBarrier(frame, *buffer.buffer,
                          rhi::RenderBarrierStages::GRAPHICS | rhi::RenderBarrierStages::COPY);
    if (frame.observer) {
      frame.observer->OnResolvedMemory(frame, address, *buffer.buffer, layout->Bytes());
    }
  }
  return buffer.address;
}

}  // namespace sarn::native
