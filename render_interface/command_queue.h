// Submission and presentation.
#pragma once

#include <cstdint>
#include <memory>

#include "render_interface/command_list.h"

namespace rhi {

class RenderCommandFence : public RenderObject {};

// Binary: every signal is followed by one wait.
class RenderCommandSemaphore : public RenderObject {};

struct RenderWindow {
  void* handle = nullptr;   // An HWND, an ANativeWindow or the number of an X11 window.
  void* display = nullptr;  // X11 only: the connection.

  bool operator==(const RenderWindow&) const = default;
};

struct RenderSwapChainDesc {
  RenderWindow renderWindow = {};
  RenderFormat format = RenderFormat::R8G8B8A8_UNORM;
  uint32_t bufferCount = 3;
  bool usePresentIds = false;
  uint32_t maxFrameLatency = 0;
  RenderFormat fallbackFormat = RenderFormat::UNKNOWN;  // Taken when the surface lacks `format`.
};

// Starts empty: resize() builds the images. present() may run on another thread than the rest; the
// caller keeps the calls from overlapping.
class RenderSwapChain : public RenderObject {
 public:
  virtual bool present(uint32_t textureIndex, RenderCommandSemaphore** waitSemaphores,
                       uint32_t waitSemaphoreCount) = 0;
  // With present ids: waits, for at most 100 ms, until few enough presents are outstanding.
  virtual void wait() = 0;
  // Rebuilds the images at the window's size, which invalidates every getTexture() result. False on
  // failure, and for a window without area, which keeps its old images.
  virtual bool resize() = 0;
  // There are no images, they are out of date, or the size or vertical sync has changed.
  virtual bool needsResize() const = 0;
  virtual void setVsyncEnabled(bool enabled) = 0;  // In force after the next resize().
  virtual bool isVsyncEnabled() const = 0;
  virtual uint32_t getWidth() const = 0;
  virtual uint32_t getHeight() const = 0;
  virtual RenderTexture* getTexture(uint32_t index) = 0;
  virtual uint32_t getTextureCount() const = 0;
  // Blocks until an image is free. After a failed acquire or present, false until resize().
  virtual bool acquireTexture(RenderCommandSemaphore* signalSemaphore, uint32_t* textureIndex) = 0;
  virtual RenderWindow getWindow() const = 0;
  virtual bool isEmpty() const = 0;
  virtual uint32_t getRefreshRate() const = 0;  // In hertz; 0 when unknown.
  virtual RenderFormat getFormat() const = 0;
};

// Submitting, presenting and waiting may each happen on a thread of their own.
class RenderCommandQueue : public RenderObject {
 public:
  virtual std::unique_ptr<RenderCommandList> createCommandList() = 0;
  virtual std::unique_ptr<RenderSwapChain> createSwapChain(const RenderSwapChainDesc& desc) = 0;
  // Only colour output waits for the semaphores. When the submission fails, or is skipped for a
  // wait whose signal was lost, its lists count as not run: their textures keep the layouts that
  // they had before, and its wait semaphores serve the next acquire.
  virtual void executeCommandLists(const RenderCommandList** lists, uint32_t listCount,
                                   RenderCommandSemaphore** waitSemaphores,
                                   uint32_t waitSemaphoreCount,
                                   RenderCommandSemaphore** signalSemaphores,
                                   uint32_t signalSemaphoreCount,
                                   RenderCommandFence* signalFence) = 0;
  // Returns, with the fence reset, once its submission has finished or has failed.
  virtual void waitForCommandFence(RenderCommandFence* fence) = 0;

  void execute(const RenderCommandList* list, RenderCommandFence* signalFence = nullptr) {
    executeCommandLists(&list, 1, nullptr, 0, nullptr, 0, signalFence);
  }
};

}  // namespace rhi
