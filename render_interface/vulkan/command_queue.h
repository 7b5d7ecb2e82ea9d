#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>

#include "render_interface/vulkan/common.h"

namespace rhi {

// A hardware queue, which several command queues may share.
struct VulkanQueue {
  VkQueue vk = VK_NULL_HANDLE;
  uint32_t family = 0;
  uint32_t users = 0;
  std::mutex mutex;  // Held for every call that takes `vk`.
};

// Tells a waiter, possibly on another thread, that its signal will never come.
class SignalLoss {
 public:
  void MarkLost() { lost_ = true; }
  bool TakeLost() { return lost_.exchange(false); }

 private:
  std::atomic<bool> lost_ = false;
};

class VulkanCommandFence final : public RenderCommandFence, public SignalLoss {
 public:
  explicit VulkanCommandFence(const DeviceContext& context);

  VkFence vk() const { return fence_.get(); }

 private:
  Owned<VkFence, vkDestroyFence> fence_;
};

class VulkanCommandSemaphore final : public RenderCommandSemaphore, public SignalLoss {
 public:
  explicit VulkanCommandSemaphore(const DeviceContext& context);

  VkSemaphore vk() const { return semaphore_.get(); }

  // A submission that was to wait for the semaphore did not run, so that it still holds its
  // signal, which must be taken before it is signalled again.
  void MarkUnwaited() { unwaited_ = true; }
  bool TakeUnwaited() { return unwaited_.exchange(false); }

 private:
  Owned<VkSemaphore, vkDestroySemaphore> semaphore_;
  std::atomic<bool> unwaited_ = false;
};

// Appends the handles of semaphores that are about to be waited for, and the semaphores to
// `signalled`. False when one is invalid or its submission failed, so that the wait would never
// end; the loss of each such semaphore is taken all the same.
bool AppendWaitSemaphores(RenderCommandSemaphore** semaphores, uint32_t count,
                          std::vector<VkSemaphore>& handles,
                          std::vector<VulkanCommandSemaphore*>& signalled);

class VulkanCommandQueue final : public RenderCommandQueue {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // `now` times the reports of a long fence wait.
  VulkanCommandQueue(const DeviceContext& context, VulkanQueue& queue,
                     Clock now = std::chrono::steady_clock::now);
  ~VulkanCommandQueue() override;

  std::unique_ptr<RenderCommandList> createCommandList() override;
  std::unique_ptr<RenderSwapChain> createSwapChain(const RenderSwapChainDesc& desc) override;
  void executeCommandLists(const RenderCommandList** lists, uint32_t listCount,
                           RenderCommandSemaphore** waitSemaphores, uint32_t waitSemaphoreCount,
                           RenderCommandSemaphore** signalSemaphores, uint32_t signalSemaphoreCount,
                           RenderCommandFence* signalFence) override;
  void waitForCommandFence(RenderCommandFence* fence) override;

 private:
  const DeviceContext& context_;
  VulkanQueue& queue_;
  const Clock now_;
};

}  // namespace rhi
