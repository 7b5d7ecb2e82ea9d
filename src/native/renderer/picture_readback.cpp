/*
 * Draws a picture into an offscreen texture and copies it to a host-readable buffer. Record puts
 * this into the frame's command list, and Read maps the same slot's buffer once the GPU is done.
 * All slots share the texture, but each has its own buffer, so a later frame does not overwrite
 * one still to be read.
 */
#include "native/renderer/picture_readback.h"

namespace sarn::native {
namespace {

using rhi::RenderBarrierStages;
using rhi::RenderTextureCopyLocation;
using rhi::RenderTextureLayout;

// 1280 * 4 * 720 = 3,686,400 bytes.
constexpr size_t kRgbaBytes = kPictureRowBytes * kPictureHeight;

}  // namespace

void DrawInto(rhi::RenderCommandList& list, const rhi::RenderFramebuffer& framebuffer) {
  // The offsets are left at zero, so both areas start at the top left corner.
  const rhi::RenderViewport viewport = {.width = static_cast<float>(framebuffer.getWidth()),
                                        .height = static_cast<float>(framebuffer.getHeight())};
  const rhi::RenderRect scissor = {.right = static_cast<int32_t>(framebuffer.getWidth()),
                                   .bottom = static_cast<int32_t>(framebuffer.getHeight())};
  list.setFramebuffer(&framebuffer);
  list.setViewports(&viewport, 1);
  list.setScissors(&scissor, 1);
}

PictureReadback::PictureReadback(rhi::RenderDevice& device)
    : texture_(device.createTexture({.width = kPictureWidth,
                                     .height = kPictureHeight,
                                     .format = kFormat,
                                     .flags = rhi::RenderTextureFlags::RENDER_TARGET,
                                     .committed = true})) {
  const rhi::RenderTexture* target = texture_.get();
  framebuffer_ = device.createFramebuffer({.colorAttachments = &target, .colorAttachmentCount = 1});
  for (auto& buffer : buffers_) {
    buffer = device.createBuffer({kRgbaBytes, rhi::RenderHeapType::READBACK});
  }
}

void PictureReadback::Record(rhi::RenderCommandList& list, uint32_t slot,
                             const std::function<void()>& draw) {
  // Read makes the same test, so a frame that recorded nothing yields no picture instead of stale
  // bytes.
  if (!framebuffer_->isValid()) return;
  // An earlier Record left the texture as a copy source, so it has to become a render target again
  // before the draw.
  list.barrier(RenderBarrierStages::GRAPHICS, texture_.get(), RenderTextureLayout::COLOR_WRITE);
  DrawInto(list, *framebuffer_);
  draw();
  const rhi::RenderBufferBarrier buffer = {buffers_[slot].get()};
  const rhi::RenderTextureBarrier texture = {texture_.get(), RenderTextureLayout::COPY_SOURCE};
  list.barriers(RenderBarrierStages::COPY, &buffer, 1, &texture, 1);
  // The row width equals the picture's, so rows lie 5120 bytes apart without padding. Read depends
  // on that when it takes the buffer as one run of bytes.
  list.copyTextureRegion(
      RenderTextureCopyLocation::PlacedFootprint(buffer.buffer, kFormat, kPictureWidth,
                                                 kPictureHeight, 1, kPictureWidth),
      RenderTextureCopyLocation::Subresource(texture_.get()));
  list.barrier(RenderBarrierStages::COPY, buffer.buffer);  // Makes the copy visible to the host.
}

std::optional<Picture> PictureReadback::Read(uint32_t slot, uint64_t frame) {
  if (!framebuffer_->isValid()) return std::nullopt;
  const auto* rgba = static_cast<const uint8_t*>(buffers_[slot]->map());
  if (rgba == nullptr) return std::nullopt;
  // The pixels are copied out while the buffer is mapped, because the pointer must not be used
  // after unmap.
  Picture picture = {frame, std::make_shared<std::vector<uint8_t>>(rgba, rgba + kRgbaBytes)};
  buffers_[slot]->unmap();
  return picture;
}

}  // namespace sarn::native
