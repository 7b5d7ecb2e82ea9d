#pragma once

#include <optional>

#include "base/clock.h"
#include "native/backend/backend.h"
#include "native/renderer/frame_statistics.h"
#include "native/renderer/screen.h"

namespace sarn::native {

// The largest 16:9 area in the middle of a window.
rhi::RenderViewport Letterbox(uint32_t width, uint32_t height);

// Draws what the window shows: the game's image, the frame counter and the menu. Render thread
// only.
class Compositor {
 public:
  // Without a backend the window only gets a colour.
  Compositor(Backend* backend, Clock& clock)
      : backend_(backend), clock_(clock), frame_rate_(clock.Now()) {}

  // `descriptor` is the bindless index of the game's image, if the frame has one. Leaves `image`
  // ready to be presented.
  void Compose(rhi::RenderCommandList& list, const Screen::Image& image, rhi::RenderFormat format,
               std::optional<uint32_t> descriptor);

 private:
  void DrawOverlays(rhi::RenderCommandList& list, uint32_t width, uint32_t height,
                    rhi::RenderFormat format);

  Backend* backend_;
  Clock& clock_;
  FrameRateMeter frame_rate_;
};

}  // namespace sarn::native
