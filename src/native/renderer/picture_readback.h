#pragma once

#include <array>
#include <functional>
#include <optional>

#include "native/backend/frame/frame_slot.h"
#include "native/renderer/picture.h"
#include "render_interface/device.h"

namespace sarn::native {

// Binds a framebuffer with the viewport and scissor that cover it.
void DrawInto(rhi::RenderCommandList& list, const rhi::RenderFramebuffer& framebuffer);

// Brings a picture from the GPU to the host without a wait of its own: it is read after the frame's
// fence. Render thread only.
class PictureReadback {
 public:
  static constexpr rhi::RenderFormat kFormat = rhi::RenderFormat::R8G8B8A8_UNORM;

  explicit PictureReadback(rhi::RenderDevice& device);

  // `draw` fills the viewport. Leaves another framebuffer bound than before.
  void Record(rhi::RenderCommandList& list, uint32_t slot, const std::function<void()>& draw);
  // Nothing when the GPU objects could not be made.
  std::optional<Picture> Read(uint32_t slot, uint64_t frame);

 private:
  std::unique_ptr<rhi::RenderTexture> texture_;
  std::unique_ptr<rhi::RenderFramebuffer> framebuffer_;
  std::array<std::unique_ptr<rhi::RenderBuffer>, kFrameSlots> buffers_;
};

}  // namespace sarn::native
