#pragma once

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "base/clock.h"
#include "native/backend/frame/frame_slot.h"
#include "platform/window.h"
#include "render_interface/device.h"

namespace sarn::native {

// The window's swap chain, kept in step with the window: its size, the vertical-sync setting and,
// on Android, the surface that the system takes away and gives back. Render thread only, except for
// Present().
class Screen {
 public:
  // An acquired image. Drawing waits for `acquired` and signals `drawn`.
  struct Image {
    uint32_t index;
    rhi::RenderTexture* texture;
    rhi::RenderFramebuffer* framebuffer;
    rhi::RenderCommandSemaphore* acquired;
    rhi::RenderCommandSemaphore* drawn;
  };

  // `finish_frames` is called before the images change, and returns once nothing uses them. There
  // are no images before Start().
  Screen(rhi::RenderDevice& device, rhi::RenderCommandQueue& queue, platform::Window& window,
         Clock& clock, std::function<void()> finish_frames);

  void Start(bool vsync);
  // Before each frame. False when there is nothing to present to at the moment.
  bool Prepare(bool vsync);

  // Blocks until an image is free, which may take the previous Present(): let that finish first.
  // After a failure the next Prepare() rebuilds the images.
  std::optional<Image> Acquire(uint32_t slot);
  // Any thread. A failure is dealt with as above.
  void Present(const Image& image);
  // From now on Present() does nothing. Once it returns no image is being presented.
  void StopPresenting();

  uint32_t width() const { return chain_->getWidth(); }
  uint32_t height() const { return chain_->getHeight(); }
  rhi::RenderFormat format() const { return chain_->getFormat(); }

 private:
  void CreateChain(rhi::RenderWindow surface);
  bool BuildImages();
  void Resize();
  bool FollowSurface(rhi::RenderWindow surface);
  bool Rebuild(rhi::RenderWindow surface);

  rhi::RenderDevice& device_;
  rhi::RenderCommandQueue& queue_;
  platform::Window& window_;
  Clock& clock_;
  std::function<void()> finish_frames_;

  bool vsync_ = true;
  bool lost_ = false;          // The chain must be made anew, surface and all.
  bool surface_gone_ = false;  // At the last look the window had no surface.
  uint32_t rebuild_attempts_ = 0;
  std::optional<Clock::TimePoint> last_rebuild_;
  Clock::TimePoint surface_back_at_;

  std::mutex chain_mutex_;  // Keeps Present() apart from calls that acquire or change the chain.
  bool presenting_ = true;  // Guarded by chain_mutex_.
  std::array<std::unique_ptr<rhi::RenderCommandSemaphore>, kFrameSlots> acquired_;
  std::vector<std::unique_ptr<rhi::RenderCommandSemaphore>> drawn_;  // One for each image.
  std::unique_ptr<rhi::RenderSwapChain> chain_;
  std::vector<std::unique_ptr<rhi::RenderFramebuffer>> framebuffers_;
};

}  // namespace sarn::native
