#include "native/backend/targets/memory_images.h"

#include "native/backend/frame/frame_observer.h"

namespace sarn::native {

MemoryImages::View MemoryImages::ResolvedMemory(Frame& frame, uint32_t address) {
  ResolvedTexture* const texture = resolved_.Latest(address);
  if (!texture || !writer_.available()) return {};
  const std::optional<GuestLayout> layout = GuestLayout::Of(texture->shape, texture->fetch);
  if (!layout || frame.memory.Range(address, layout->Bytes()).empty()) return {};

  auto& [buffer, serial] = images_[address];
  if (!buffer.buffer || serial != texture->serial) {
    if (!buffer.Reserve(device_, frame.retired, layout->Bytes())) return {};
    serial = texture->serial;
    writer_.WriteGuestLayout(frame, *texture, *layout, buffer);
    passes_.BufferBarrier(frame, *buffer.buffer,
                          rhi::RenderBarrierStages::GRAPHICS | rhi::RenderBarrierStages::COPY);
    if (frame.observer) {
      frame.observer->OnResolvedMemory(frame, address, *buffer.buffer, layout->Bytes());
    }
  }
  return {buffer.address, layout->Bytes()};
}

}  // namespace sarn::native
