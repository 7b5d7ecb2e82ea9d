/*
 * Records the commands that fill one window image: a clear, the game's picture in a 16:9 area,
 * then the counter and menu over the whole window. The image is moved to a writable layout first
 * and to the present layout last, so all drawing must stay between the two barriers.
 */
#include "native/renderer/compositor.h"

#include <algorithm>

#include "native/menu/menu.h"
#include "native/renderer/cvars.h"
#include "native/renderer/picture_readback.h"

namespace sarn::native {
namespace {

constexpr rhi::RenderColor kBars = {0, 0, 0, 1};
constexpr rhi::RenderColor kNoImage = {0.12f, 0, 0.12f, 1};
constexpr int32_t kCounterMargin = 8;
constexpr uint32_t kRowsPerCounterScale = 720;

}  // namespace

// Only one side shrinks: 1920x1200 gives 1920x1080 at y 60, and 2560x1080 gives 1920x1080 at x
// 320.
rhi::RenderViewport Letterbox(uint32_t width, uint32_t height) {
  const auto window_width = static_cast<float>(width);
  const auto window_height = static_cast<float>(height);
  const float image_width = std::min(window_width, window_height * 16 / 9);
  const float image_height = std::min(window_height, window_width * 9 / 16);
  return {(window_width - image_width) / 2, (window_height - image_height) / 2, image_width,
          image_height};
}

void Compositor::Compose(rhi::RenderCommandList& list, const Screen::Image& image,
                         rhi::RenderFormat format, std::optional<uint32_t> descriptor) {
  const uint32_t width = image.framebuffer->getWidth();
  const uint32_t height = image.framebuffer->getHeight();
  list.barrier(rhi::RenderBarrierStages::GRAPHICS, image.texture,
               rhi::RenderTextureLayout::COLOR_WRITE);
  DrawInto(list, *image.framebuffer);
  list.clearColor(0, descriptor ? kBars : kNoImage);
  // A descriptor requires a backend, since Blit is called on it without a test.
  if (descriptor) {
    const rhi::RenderViewport letterbox = Letterbox(width, height);
    list.setViewports(&letterbox, 1);
    backend_->Blit(&list, *descriptor, format);
    const rhi::RenderViewport whole = {.width = static_cast<float>(width),
                                       .height = static_cast<float>(height)};
    // Blit was confined to the letterbox; the overlays are placed in window coordinates and need
    // the full area back.
    list.setViewports(&whole, 1);
  }
  if (backend_ != nullptr) DrawOverlays(list, width, height, format);
  list.barrier(rhi::RenderBarrierStages::NONE, image.texture, rhi::RenderTextureLayout::PRESENT);
}

void Compositor::DrawOverlays(rhi::RenderCommandList& list, uint32_t width, uint32_t height,
                              rhi::RenderFormat format) {
  // Counted even while the counter is hidden, because the menu is given the rate as well.
  const uint32_t fps = frame_rate_.CountFrame(clock_.Now());
  if (SARN_GET(sarn_native_fps)) {
    // The scale is 2 at 1440 rows; below 720 the division gives 0 and is raised to 1.
    backend_->DrawCounter(&list, fps, kCounterMargin, kCounterMargin,
                          std::max(1u, height / kRowsPerCounterScale), format);
  }
  if (const ImDrawData* draw_data = menu::Frame(width, height, fps, fps > 0 ? 1000.0 / fps : 0)) {
    backend_->DrawMenu(&list, draw_data, format);
  }
}

}  // namespace sarn::native
