#pragma once

#include <atomic>

#include "render_interface/vulkan/command_queue.h"
#include "render_interface/vulkan/texture.h"

namespace rhi {

class VulkanSwapChain final : public RenderSwapChain {
 public:
  VulkanSwapChain(const DeviceContext& context, VulkanQueue& queue,
                  const RenderSwapChainDesc& desc);
  ~VulkanSwapChain() override;

  bool present(uint32_t textureIndex, RenderCommandSemaphore** waitSemaphores,
               uint32_t waitSemaphoreCount) override;
  void wait() override;
  bool resize() override;
  bool needsResize() const override;
  void setVsyncEnabled(bool enabled) override;
  bool isVsyncEnabled() const override;
  uint32_t getWidth() const override;
  uint32_t getHeight() const override;
  RenderTexture* getTexture(uint32_t index) override;
  uint32_t getTextureCount() const override;
  bool acquireTexture(RenderCommandSemaphore* signalSemaphore, uint32_t* textureIndex) override;
  RenderWindow getWindow() const override;
  bool isEmpty() const override;
  uint32_t getRefreshRate() const override;
  RenderFormat getFormat() const override;

 private:
  bool CanPresent() const;
  bool ChooseSettings();
  bool ChooseFormat();
  VkExtent2D WindowSize() const;
  void DropImages();
  bool WrapImages();
  // Whether an acquire or present went through; if not, the images are out of date.
  bool Accept(VkResult result);
  // Clears a signal that a failed submission left on the semaphore. False when it cannot.
  bool TakeUnwaitedSignal(VulkanCommandSemaphore& semaphore);

  const DeviceContext& context_;
  VulkanQueue& queue_;
  RenderSwapChainDesc desc_;  // With the format and image count that the surface allows.
  VkSurfaceKHR surface_ = VK_NULL_HANDLE;
  VkSurfaceFormatKHR surface_format_ = {};
  VkCompositeAlphaFlagBitsKHR composite_alpha_ = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
  bool immediate_supported_ = false;
  VkPresentModeKHR present_mode_ = VK_PRESENT_MODE_FIFO_KHR;
  VkPresentModeKHR requested_present_mode_ = VK_PRESENT_MODE_FIFO_KHR;
  VkExtent2D extent_ = {};
  Owned<VkSwapchainKHR, vkDestroySwapchainKHR> chain_;
  std::vector<std::unique_ptr<VulkanTexture>> textures_;
  uint64_t present_id_ = 0;
  std::atomic<bool> out_of_date_ = false;  // Set by the presenting thread too.
};

}  // namespace rhi
