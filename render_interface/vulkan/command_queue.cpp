/*
 * Submits command lists to a hardware queue and waits for fences, and makes sure that a submission
 * that fails cannot leave a waiter hanging. Each fence and semaphore carries a loss flag beside
 * its Vulkan handle. When a submission does not go through, executeCommandLists() marks what it
 * should have signalled as lost. A later submission that waits for such a semaphore is then
 * refused in turn, and waitForCommandFence() stops polling. Taking a loss also clears it, so the
 * objects can be used again. Submitting and idling hold the mutex of the VulkanQueue, which other
 * command queues may share.
 */
#include "render_interface/vulkan/command_queue.h"

#include <chrono>
#include <cstdio>
#include <span>
#include <utility>

#include "render_interface/vulkan/command_list.h"
#include "render_interface/vulkan/swap_chain.h"

namespace rhi {
namespace {

using namespace std::chrono_literals;

// The longest that one vkWaitForFences call blocks. A loss marked by another thread does not wake
// that call, so it is noticed only between polls, within about a quarter of a second. The type
// matters as well: count() is passed as Vulkan's timeout, which is in nanoseconds.
constexpr std::chrono::nanoseconds kFencePoll = 250ms;
constexpr std::chrono::seconds kFenceReportInterval = 5s;

}  // namespace

// Created unsignalled, as its first submission needs. If creation fails the handle stays null and
// the object is marked invalid, so Usable() turns it into null for the queue.
VulkanCommandFence::VulkanCommandFence(const DeviceContext& context)
    : fence_(decltype(fence_)::Create(context.vk, vkCreateFence,
                                      VkFenceCreateInfo{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO},
                                      "vkCreateFence")) {
  setValid(static_cast<bool>(fence_));
}

VulkanCommandSemaphore::VulkanCommandSemaphore(const DeviceContext& context)
    : semaphore_(decltype(semaphore_)::Create(
          context.vk, vkCreateSemaphore,
          VkSemaphoreCreateInfo{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO}, "vkCreateSemaphore")) {
  setValid(static_cast<bool>(semaphore_));
}

bool AppendWaitSemaphores(RenderCommandSemaphore** semaphores, uint32_t count,
                          std::vector<VkSemaphore>& handles,
                          std::vector<VulkanCommandSemaphore*>& signalled) {
  bool waitable = true;
  // Does not stop at the first bad semaphore, since the losses of the rest have to be taken too. A
  // rejected one enters neither vector, so `handles` and `signalled` match index for index.
  for (RenderCommandSemaphore* given : std::span(semaphores, count)) {
    auto* semaphore = Usable<VulkanCommandSemaphore>(given);
    if (semaphore == nullptr || semaphore->TakeLost()) {
      waitable = false;
      continue;
    }
    handles.push_back(semaphore->vk());
    signalled.push_back(semaphore);
  }
  return waitable;
}

VulkanCommandQueue::VulkanCommandQueue(const DeviceContext& context, VulkanQueue& queue, Clock now)
    : context_(context), queue_(queue), now_(std::move(now)) {
  // The hardware queue counts the command queues that share it; the destructor takes this one off
  // again.
  ++queue_.users;
}

VulkanCommandQueue::~VulkanCommandQueue() { --queue_.users; }

std::unique_ptr<RenderCommandList> VulkanCommandQueue::createCommandList() {
  // The pool behind the list must belong to the family of the queue that it is submitted to.
  return std::make_unique<VulkanCommandList>(context_, queue_.family);
}

std::unique_ptr<RenderSwapChain> VulkanCommandQueue::createSwapChain(
    const RenderSwapChainDesc& desc) {
  // Hands over the same VulkanQueue, so that the swap chain can take the same mutex for its own
  // calls on the queue.
  return std::make_unique<VulkanSwapChain>(context_, queue_, desc);
}

void VulkanCommandQueue::executeCommandLists(const RenderCommandList** lists, uint32_t listCount,
                                             RenderCommandSemaphore** waitSemaphores,
                                             uint32_t waitSemaphoreCount,
                                             RenderCommandSemaphore** signalSemaphores,
                                             uint32_t signalSemaphoreCount,
                                             RenderCommandFence* signalFence) {
  // Each Scratch() in this function has a different item type. A second one of the same type would
  // return the same vector and empty it while it is in use.
  auto& buffers = Scratch<VkCommandBuffer>();
  auto& recorded = Scratch<const VulkanCommandList*>();
  for (const RenderCommandList* given : std::span(lists, listCount)) {
    const auto* list = Usable<const VulkanCommandList>(given);
    if (list == nullptr) continue;
    // Kept even when the list is not executable, because its barrier changes still have to be
    // given back below.
    recorded.push_back(list);
    if (list->executable()) buffers.push_back(list->vk());
  }
  auto& semaphores = Scratch<VkSemaphore>();
  auto& waited = Scratch<VulkanCommandSemaphore*>();
  bool submitted = AppendWaitSemaphores(waitSemaphores, waitSemaphoreCount, semaphores, waited);
  // Waits and signals share one vector, waits first. With two waits and one signal it holds three
  // handles: the wait pointer is data(), the signal pointer is data() + 2 and the signal count is
  // 3 - 2 = 1. The pointers are taken only after the last push_back, which could move the storage.
  const uint32_t waits = CountOf(semaphores);
  const std::span signals(signalSemaphores, signalSemaphoreCount);
  for (RenderCommandSemaphore* given : signals) {
    if (auto* semaphore = Usable<VulkanCommandSemaphore>(given)) {
      // Drops a loss from an earlier submission, so that the next waiter sees only how this one
      // went.
      semaphore->TakeLost();
      semaphores.push_back(semaphore->vk());
    }
  }
  auto& wait_stages = Scratch<VkPipelineStageFlags>();
  // Vulkan reads one stage mask for each wait semaphore. Stages before colour output may start
  // before the semaphore is signalled.
  wait_stages.resize(waits, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT);

  const VkSubmitInfo info = {.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO,
                             .waitSemaphoreCount = waits,
                             .pWaitSemaphores = semaphores.data(),
                             .pWaitDstStageMask = wait_stages.data(),
                             .commandBufferCount = CountOf(buffers),
                             .pCommandBuffers = buffers.data(),
                             .signalSemaphoreCount = CountOf(semaphores) - waits,
                             .pSignalSemaphores = semaphores.data() + waits};
  auto* fence = Usable<VulkanCommandFence>(signalFence);
  // A loss left by an earlier submission that nobody waited for must not end the wait for this one.
  if (fence != nullptr) fence->TakeLost();
  // Skipped when a wait could never end. The code below then treats that just like a failed
  // vkQueueSubmit.
  if (submitted) {
    const std::lock_guard lock(queue_.mutex);
    submitted = Succeeded(vkQueueSubmit(queue_.vk, 1, &info, fence ? fence->vk() : VK_NULL_HANDLE),
                          "vkQueueSubmit");
  }
  // Newest first, so that a list that did not run finds what the one before it left.
  for (auto list = recorded.rbegin(); list != recorded.rend(); ++list) {
    (*list)->Settle(submitted && (*list)->executable());
  }
  if (submitted) return;
  // Only semaphores whose signal was not lost are in `waited`, so these are the ones left with a
  // signal to take.
  for (VulkanCommandSemaphore* semaphore : waited) semaphore->MarkUnwaited();
  // Passes the failure on: if submission B waits for a semaphore that failed submission A should
  // have signalled, B finds the loss, is not submitted and marks its own signals and fence.
  for (RenderCommandSemaphore* given : signals) {
    if (auto* semaphore = Usable<VulkanCommandSemaphore>(given)) semaphore->MarkLost();
  }
  if (fence != nullptr) fence->MarkLost();
}

void VulkanCommandQueue::waitForCommandFence(RenderCommandFence* given) {
  auto* fence = Usable<VulkanCommandFence>(given);
  const auto start = now_();
  std::chrono::seconds reported = 0s;
  // The loss is checked before the first wait too, so a submission that has already failed costs
  // no poll. A lost, null or invalid fence falls through to waiting for the whole queue.
  while (fence != nullptr && !fence->TakeLost()) {
    const VkFence handle = fence->vk();
    const VkResult result = vkWaitForFences(context_.vk, 1, &handle, VK_TRUE, kFencePoll.count());
    if (result != VK_TIMEOUT) {
      // A signalled fence is reset here, since Vulkan needs it unsignalled for its next
      // submission. An error is printed and ends the wait without a reset.
      if (Succeeded(result, "vkWaitForFences")) vkResetFences(context_.vk, 1, &handle);
      return;
    }
    const auto waited = std::chrono::floor<std::chrono::seconds>(now_() - start);
    // The next report counts from the last one made: after one at 5 s the next is due at 10 s, but
    // if the first comes late, at 7 s, the next is due at 12 s.
    if (waited >= reported + kFenceReportInterval) {
      std::fprintf(stderr, "vkWaitForFences: still waiting after %d s.\n",
                   static_cast<int>(waited.count()));
      reported = waited;
    }
  }
  // The caller takes the fence to cover everything submitted before it, and will now reuse that.
  // Vulkan wants the queue's use serialised, this wait too, so it holds the queue's lock.
  const std::lock_guard lock(queue_.mutex);
  vkQueueWaitIdle(queue_.vk);
}

}  // namespace rhi
