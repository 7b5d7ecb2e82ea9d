/*
 * Keeps a swap chain, its framebuffers and its semaphores matched to the window. Prepare() runs
 * before each frame and does what is needed: change vertical sync, resize the images or build a
 * new chain for another surface, each after `finish_frames_` has emptied the GPU. Failures are
 * remembered in `lost_` or as an empty framebuffer list, and the next Prepare() acts on them. The
 * mutex is there because Present() and StopPresenting() may come from other threads.
 */
#include "native/renderer/screen.h"

#include <utility>

#include "base/log.h"

namespace sarn::native {
namespace {

constexpr uint32_t kWantedImages = 5;
constexpr std::chrono::seconds kRebuildInterval(1);

}  // namespace

Screen::Screen(rhi::RenderDevice& device, rhi::RenderCommandQueue& queue, platform::Window& window,
               Clock& clock, std::function<void()> finish_frames)
    : device_(device),
      queue_(queue),
      window_(window),
      clock_(clock),
      finish_frames_(std::move(finish_frames)) {
  SARN_LOG_INFO("[native] init: queue created, creating the swap chain");
  CreateChain(window.Surface());
}

void Screen::CreateChain(rhi::RenderWindow surface) {
  // Framebuffers refer to the chain's textures, so they go before the chain does.
  framebuffers_.clear();
  const std::lock_guard lock(chain_mutex_);
  chain_.reset();  // A window takes one chain at a time.
  chain_ = queue_.createSwapChain({.renderWindow = surface,
                                   .format = rhi::RenderFormat::R8G8B8A8_UNORM,
                                   .bufferCount = kWantedImages,
                                   .fallbackFormat = rhi::RenderFormat::B8G8R8A8_UNORM});
  chain_->setVsyncEnabled(vsync_);
}

void Screen::Start(bool vsync) {
  vsync_ = vsync;
  chain_->setVsyncEnabled(vsync);
  SARN_LOG_INFO("[native] init: swap chain created, resizing");
  BuildImages();
  SARN_LOG_INFO("[native] init: swap chain {}x{}", width(), height());
}

// Expects that no frame uses the old images. On failure the framebuffer list stays empty, which
// Prepare() takes as having nothing to present to.
bool Screen::BuildImages() {
  framebuffers_.clear();
  if (!chain_->resize()) return false;
  // New semaphores too: a failed submission leaves one signalled that nobody will wait for.
  for (auto& semaphore : acquired_) semaphore = device_.createCommandSemaphore();
  drawn_.clear();
  for (uint32_t i = 0; i < chain_->getTextureCount(); ++i) {
    const rhi::RenderTexture* image = chain_->getTexture(i);
    framebuffers_.push_back(
        device_.createFramebuffer({.colorAttachments = &image, .colorAttachmentCount = 1}));
    // One for each image, whereas `acquired_` goes by frame slot: an image's index is not known
    // until the acquire that signals the semaphore has returned.
    drawn_.push_back(device_.createCommandSemaphore());
  }
  return true;
}

bool Screen::Prepare(bool vsync) {
  // The frames are finished only when the setting really changes.
  if (std::exchange(vsync_, vsync) != vsync) {
    finish_frames_();
    const std::lock_guard lock(chain_mutex_);
    chain_->setVsyncEnabled(vsync);
  }
  const rhi::RenderWindow surface = window_.Surface();
  if ((lost_ || surface != chain_->getWindow()) && !FollowSurface(surface)) return false;
  // An empty list means that an earlier resize failed, so it is tried again in each frame, for
  // example until a minimised window is restored.
  if (chain_->needsResize() || framebuffers_.empty()) Resize();
  return !framebuffers_.empty();
}

void Screen::Resize() {
  finish_frames_();
  if (BuildImages()) return;
  if (window_.SurfaceComesAndGoes()) {
    lost_ = true;
    SARN_LOG_INFO("[native] swap chain lost (resize failed): waiting for a new window surface");
  } else {
    // A chain of 0x720 counts as minimised and is kept for the next try. One of 1280x720 that
    // fails to resize is lost, and FollowSurface() replaces it.
    const bool minimised = chain_->isValid() && (width() == 0 || height() == 0);
    lost_ = !minimised;
  }
}

// Called for each frame until a rebuild succeeds, so the change of surface is logged only if the
// chain was not already lost.
bool Screen::FollowSurface(rhi::RenderWindow surface) {
  const Clock::TimePoint now = clock_.Now();
  if (!std::exchange(lost_, true)) {
    SARN_LOG_INFO("[native] window surface changed: rebuilding the swap chain");
  }
  if (surface.handle == nullptr) {
    surface_gone_ = true;
    return false;
  }
  const bool came_back = std::exchange(surface_gone_, false);
  if (came_back) SARN_LOG_INFO("[native] window surface back");
  // Not moved by later attempts, so the time logged at the end includes the failed ones.
  if (came_back || rebuild_attempts_ == 0) surface_back_at_ = now;
  // Only the same surface has to wait. After an attempt at 10.0 s, one at 10.4 s is refused and
  // one at 11.0 s goes ahead; a different surface is tried at once.
  if (surface == chain_->getWindow() && last_rebuild_ && now - *last_rebuild_ < kRebuildInterval) {
    return false;
  }
  last_rebuild_ = now;
  return Rebuild(surface);
}

bool Screen::Rebuild(rhi::RenderWindow surface) {
  ++rebuild_attempts_;
  const Clock::TimePoint start = clock_.Now();
  finish_frames_();
  const double retire_ms = Milliseconds(clock_.Now() - start);
  CreateChain(surface);
  if (!BuildImages()) {
    SARN_LOG_INFO("[native] swap chain rebuild attempt {} failed (retire {:.0f} ms)",
                  rebuild_attempts_, retire_ms);
    // `lost_` is still set and the attempt stays counted, so a later Prepare() tries again.
    return false;
  }
  SARN_LOG_INFO(
      "[native] swap chain rebuilt: {}x{} (attempt {}, retire {:.0f} ms, {:.0f} ms since the "
      "surface came back)",
      width(), height(), rebuild_attempts_, retire_ms,
      Milliseconds(clock_.Now() - surface_back_at_));
  lost_ = false;
  rebuild_attempts_ = 0;
  return true;
}

std::optional<Screen::Image> Screen::Acquire(uint32_t slot) {
  const std::lock_guard lock(chain_mutex_);
  uint32_t index = 0;
  if (!chain_->acquireTexture(acquired_[slot].get(), &index)) {
    // Elsewhere this is an everyday part of resizing, for which the chain now asks by itself.
    lost_ = window_.SurfaceComesAndGoes();
    return std::nullopt;
  }
  // The pointers are borrowed. They hold until the images are next rebuilt, which waits for the
  // frames that use them.
  return Image{index, chain_->getTexture(index), framebuffers_[index].get(), acquired_[slot].get(),
               drawn_[index].get()};
}

// May run outside the render thread, so it leaves `lost_` alone, which the mutex does not guard in
// Prepare().
void Screen::Present(const Image& image) {
  rhi::RenderCommandSemaphore* drawn = image.drawn;
  const std::lock_guard lock(chain_mutex_);
  if (presenting_) chain_->present(image.index, &drawn, 1);
}

void Screen::StopPresenting() {
  const std::lock_guard lock(chain_mutex_);
  presenting_ = false;
}

}  // namespace sarn::native
