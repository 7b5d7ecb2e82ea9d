/*
 * Shows rendered images in a window through a Vulkan swap chain. The constructor makes the surface
 * and settles format, image count and alpha, but the images come from resize, which must succeed
 * before the first acquire. A frame then acquires an image, which signals a semaphore, and
 * presents it once other semaphores are signalled. A failed acquire or present, a new vsync mode
 * or a changed window size turns needsResize true, and resize builds the next chain from the old
 * one. Submits, presents and idle waits hold the queue's mutex, since Vulkan wants them one at a
 * time.
 */
#include "render_interface/vulkan/swap_chain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "render_interface/switches.h"
#include "render_interface/vulkan/choices.h"
#include "render_interface/vulkan/surface.h"
#include "render_interface/vulkan/translate.h"

namespace rhi {
namespace {

// A tenth of a second. wait() gives up after this, so a present that does not complete cannot hang
// the caller.
constexpr uint64_t kPresentWaitNanoseconds = 100'000'000;

// Always false, so that a caller can print and fail in one return.
bool Fail(const char* message) {
  std::fputs(message, stderr);
  return false;
}

VkImageUsageFlags SwapChainUsage() {
  VkImageUsageFlags usage = VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT |
                            VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
  // Then every pass names its colour attachments as inputs, the passes on these images too.
  if (g_colorInputAttachments) usage |= VK_IMAGE_USAGE_INPUT_ATTACHMENT_BIT;
  return usage;
}

bool HasArea(VkExtent2D extent) { return extent.width > 0 && extent.height > 0; }

}  // namespace

VulkanSwapChain::VulkanSwapChain(const DeviceContext& context, VulkanQueue& queue,
                                 const RenderSwapChainDesc& desc)
    : context_(context), queue_(queue), desc_(desc) {
  // Without the capability present_id_ stays 0, and wait() then returns at once for every latency.
  desc_.usePresentIds &= context.capabilities.presentWait;
  if (desc.renderWindow.handle != nullptr) {
    surface_ = CreateSurface(context.instance, desc.renderWindow);
  }
  // The order matters: the later steps query the surface, so the chain of && must stop at a null
  // one. resize refuses an object left invalid here.
  setValid(surface_ != VK_NULL_HANDLE && CanPresent() && ChooseSettings() && ChooseFormat());
}

VulkanSwapChain::~VulkanSwapChain() {
  // The queue must be idle before the images' views go, and the chain must go before the surface
  // it was made on.
  DropImages();
  chain_ = {};
  // Vulkan ignores a null surface, which an invalid object may have.
  vkDestroySurfaceKHR(context_.instance, surface_, nullptr);
}

// Support belongs to a pair of queue family and surface, so it is asked for the family of the
// queue that will present.
bool VulkanSwapChain::CanPresent() const {
  VkBool32 supported = VK_FALSE;
  if (!Succeeded(vkGetPhysicalDeviceSurfaceSupportKHR(context_.adapter, queue_.family, surface_,
                                                      &supported),
                 "vkGetPhysicalDeviceSurfaceSupportKHR")) {
    return false;
  }
  return supported || Fail("Command queue does not support present.\n");
}

bool VulkanSwapChain::ChooseSettings() {
  VkSurfaceCapabilitiesKHR capabilities = {};
  vkGetPhysicalDeviceSurfaceCapabilitiesKHR(context_.adapter, surface_, &capabilities);
  const auto alpha = ChooseCompositeAlpha(capabilities.supportedCompositeAlpha);
  if (!alpha) return Fail("No known supported alpha compositing mode\n");
  composite_alpha_ = *alpha;
  desc_.bufferCount = ChooseImageCount(desc_.bufferCount, capabilities);
  const auto modes = Enumerate<VkPresentModeKHR>(vkGetPhysicalDeviceSurfacePresentModesKHR,
                                                 context_.adapter, surface_);
  // FIFO needs no such check, since Vulkan requires every surface to offer it.
  immediate_supported_ = std::ranges::count(modes, VK_PRESENT_MODE_IMMEDIATE_KHR) > 0;
  return true;
}

bool VulkanSwapChain::ChooseFormat() {
  const auto offered = Enumerate<VkSurfaceFormatKHR>(vkGetPhysicalDeviceSurfaceFormatsKHR,
                                                     context_.adapter, surface_);
  // The wanted format is tried before the fallback. desc_ then holds the one taken, so that
  // getFormat and the wrapped images agree with the chain, and the first offered entry of that
  // format also sets the colour space.
  for (const RenderFormat format : {desc_.format, desc_.fallbackFormat}) {
    const auto match = std::ranges::find(offered, toVk(format), &VkSurfaceFormatKHR::format);
    // An undefined entry names no format to build with, even where it equals the converted one.
    if (match == offered.end() || match->format == VK_FORMAT_UNDEFINED) continue;
    desc_.format = format;
    surface_format_ = *match;
    return true;
  }
  return Fail("No compatible surface formats were found.\n");
}

VkExtent2D VulkanSwapChain::WindowSize() const {
  return WindowExtent(context_.adapter, surface_, desc_.renderWindow);
}

void VulkanSwapChain::DropImages() {
  if (chain_) {
    // No fence covers a present, so this is the only way to know that it is done with its image.
    const std::lock_guard lock(queue_.mutex);
    vkQueueWaitIdle(queue_.vk);
  }
  // This destroys only the wrappers and their views; the images belong to the chain.
  textures_.clear();
}

bool VulkanSwapChain::resize() {
  if (!isValid()) return false;
  extent_ = WindowSize();
  // A minimised window keeps its old chain and images, but extent_ is now zero, so isEmpty is
  // true. Once the window has an area again, its size differs from extent_ and needsResize asks
  // for a rebuild.
  if (!HasArea(extent_)) return false;
  VkSurfaceCapabilitiesKHR capabilities = {};
  vkGetPhysicalDeviceSurfaceCapabilitiesKHR(context_.adapter, surface_, &capabilities);
  extent_ = ChooseImageExtent(extent_, capabilities);
  if (!HasArea(extent_)) return false;  // Minimised just now.

  DropImages();
  const VkSwapchainCreateInfoKHR info = {.sType = VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR,
                                         .surface = surface_,
                                         .minImageCount = desc_.bufferCount,
                                         .imageFormat = surface_format_.format,
                                         .imageColorSpace = surface_format_.colorSpace,
                                         .imageExtent = extent_,
                                         .imageArrayLayers = 1,
                                         .imageUsage = SwapChainUsage(),
                                         .preTransform = VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR,
                                         .compositeAlpha = composite_alpha_,
                                         .presentMode = requested_present_mode_,
                                         .clipped = VK_TRUE,
                                         .oldSwapchain = chain_.get()};
  // The right side runs first, so the old chain is still alive while the driver makes its
  // successor from it.
  chain_ =
      decltype(chain_)::Create(context_.vk, vkCreateSwapchainKHR, info, "vkCreateSwapchainKHR");
  if (!chain_ || !WrapImages()) {
    // There is nothing to fall back on, as Vulkan retires the old chain even when the new one
    // fails. Without a chain needsResize stays true, so the caller can try again.
    chain_ = {};
    return false;
  }
  present_mode_ = requested_present_mode_;
  out_of_date_ = false;
  return true;
}

bool VulkanSwapChain::WrapImages() {
  uint32_t count = 0;
  vkGetSwapchainImagesKHR(context_.vk, chain_.get(), &count, nullptr);
  // The count that the driver gave is not kept as the next request, which would creep up at every
  // rebuild.
  if (count < desc_.bufferCount) return Fail("Image count differs from the texture count.\n");
  // The driver may give more images than asked for, say 4 for 3. All are wrapped, since an acquire
  // can return any of their indices.
  std::vector<VkImage> images(count);
  if (!Succeeded(vkGetSwapchainImagesKHR(context_.vk, chain_.get(), &count, images.data()),
                 "vkGetSwapchainImagesKHR")) {
    return false;
  }
  const RenderTextureDesc desc = {.width = extent_.width,
                                  .height = extent_.height,
                                  .format = desc_.format,
                                  .flags = RenderTextureFlags::RENDER_TARGET};
  for (VkImage image : images) {
    // The position in textures_ must stay the driver's image index, which acquireTexture and
    // present pass on as it is.
    textures_.push_back(std::make_unique<VulkanTexture>(context_, desc, image));
  }
  return true;
}

bool VulkanSwapChain::needsResize() const {
  // Tested before the window's size, so that an object without a surface, which has no chain
  // either, never queries it.
  if (!chain_ || out_of_date_ || requested_present_mode_ != present_mode_) return true;
  const VkExtent2D window = WindowSize();
  return window.width != extent_.width || window.height != extent_.height;
}

bool VulkanSwapChain::Accept(VkResult result) {
  // A suboptimal result still acquired or presented the image, so it forces no rebuild.
  if (result == VK_SUCCESS || result == VK_SUBOPTIMAL_KHR) return true;
  out_of_date_ = true;
  return false;
}

bool VulkanSwapChain::acquireTexture(RenderCommandSemaphore* signalSemaphore,
                                     uint32_t* textureIndex) {
  // The steps below run in this order because an acquire must be given an unsignalled semaphore:
  // an old signal is taken off first.
  auto* semaphore = Usable<VulkanCommandSemaphore>(signalSemaphore);
  // A failed present may have kept its image, and then the wait for another need never end.
  if (!chain_ || out_of_date_ || semaphore == nullptr || !TakeUnwaitedSignal(*semaphore) ||
      !Accept(vkAcquireNextImageKHR(context_.vk, chain_.get(), UINT64_MAX, semaphore->vk(),
                                    VK_NULL_HANDLE, textureIndex))) {
    return false;
  }
  // Signalled now, whatever a failed submission left on it.
  semaphore->TakeLost();
  // The semaphore holds back colour output, so the image's next barrier must start from there.
  textures_[*textureIndex]->NoteStages(RenderBarrierStages::PIXEL);
  return true;
}

bool VulkanSwapChain::TakeUnwaitedSignal(VulkanCommandSemaphore& semaphore) {
  if (!semaphore.TakeUnwaited()) return true;
  // A wait of its own takes the signal, and must be over before the semaphore is signalled again.
  const VkSemaphore handle = semaphore.vk();
  const VkPipelineStageFlags stage = VK_PIPELINE_STAGE_ALL_COMMANDS_BIT;
  // There are no command buffers; the submission exists only for its wait, which unsignals the
  // semaphore.
  const VkSubmitInfo info = {.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO,
                             .waitSemaphoreCount = 1,
                             .pWaitSemaphores = &handle,
                             .pWaitDstStageMask = &stage};
  // Held through the idle wait too, which also needs the queue to itself, so other users of the
  // queue stall until it drains.
  const std::lock_guard lock(queue_.mutex);
  if (Succeeded(vkQueueSubmit(queue_.vk, 1, &info, VK_NULL_HANDLE), "vkQueueSubmit") &&
      Succeeded(vkQueueWaitIdle(queue_.vk), "vkQueueWaitIdle")) {
    return true;
  }
  // TakeUnwaited cleared the mark, so it goes back on and a later acquire tries again.
  semaphore.MarkUnwaited();
  return false;
}

bool VulkanSwapChain::present(uint32_t textureIndex, RenderCommandSemaphore** waitSemaphores,
                              uint32_t waitSemaphoreCount) {
  // Without a chain textures_ is empty, so this also keeps a null chain from the driver.
  if (textureIndex >= textures_.size()) return false;
  auto& semaphores = Scratch<VkSemaphore>();
  auto& signalled = Scratch<VulkanCommandSemaphore*>();
  // An image that is never presented is never handed out again: only a rebuild frees it.
  if (!AppendWaitSemaphores(waitSemaphores, waitSemaphoreCount, semaphores, signalled)) {
    // No present was made; the error is passed only to set out_of_date_ and return false.
    return Accept(VK_ERROR_OUT_OF_DATE_KHR);
  }
  // Ids must grow from present to present on a chain. The first is 1, as Vulkan reads 0 as no id.
  if (desc_.usePresentIds) ++present_id_;
  const VkPresentIdKHR id = {
      .sType = VK_STRUCTURE_TYPE_PRESENT_ID_KHR, .swapchainCount = 1, .pPresentIds = &present_id_};
  const VkSwapchainKHR chain = chain_.get();
  const VkPresentInfoKHR info = {.sType = VK_STRUCTURE_TYPE_PRESENT_INFO_KHR,
                                 .pNext = desc_.usePresentIds ? &id : nullptr,
                                 .waitSemaphoreCount = CountOf(semaphores),
                                 .pWaitSemaphores = semaphores.data(),
                                 .swapchainCount = 1,
                                 .pSwapchains = &chain,
                                 .pImageIndices = &textureIndex};
  const std::lock_guard lock(queue_.mutex);
  return Accept(vkQueuePresentKHR(queue_.vk, &info));
}

void VulkanSwapChain::wait() {
  const uint32_t latency = desc_.maxFrameLatency;
  // With fewer presents than the latency there is nothing to wait for, and the subtraction below
  // cannot fall under 1.
  if (!chain_ || latency == 0 || present_id_ < latency) return;
  // With a latency of 2 and 5 presents made, this waits for id 5 - (2 - 1) = 4, which leaves only
  // the newest present pending. A latency of 1 waits for the newest itself.
  vkWaitForPresentKHR(context_.vk, chain_.get(), present_id_ - (latency - 1),
                      kPresentWaitNanoseconds);
}

void VulkanSwapChain::setVsyncEnabled(bool enabled) {
  // Only the request changes here: needsResize sees the difference and resize applies it. Where
  // the surface lacks immediate mode, vsync stays on.
  requested_present_mode_ =
      !enabled && immediate_supported_ ? VK_PRESENT_MODE_IMMEDIATE_KHR : VK_PRESENT_MODE_FIFO_KHR;
}

// Reports the mode of the chain as built, which lags behind setVsyncEnabled until the next
// successful resize.
bool VulkanSwapChain::isVsyncEnabled() const { return present_mode_ == VK_PRESENT_MODE_FIFO_KHR; }

uint32_t VulkanSwapChain::getWidth() const { return extent_.width; }

uint32_t VulkanSwapChain::getHeight() const { return extent_.height; }

RenderTexture* VulkanSwapChain::getTexture(uint32_t index) {
  return index < textures_.size() ? textures_[index].get() : nullptr;
}

uint32_t VulkanSwapChain::getTextureCount() const { return CountOf(textures_); }

RenderWindow VulkanSwapChain::getWindow() const { return desc_.renderWindow; }

bool VulkanSwapChain::isEmpty() const { return !chain_ || !HasArea(extent_); }

uint32_t VulkanSwapChain::getRefreshRate() const {
  VkRefreshCycleDurationGOOGLE cycle = {};
  if (!chain_ || !context_.capabilities.displayTiming ||
      !Succeeded(vkGetRefreshCycleDurationGOOGLE(context_.vk, chain_.get(), &cycle),
                 "vkGetRefreshCycleDurationGOOGLE") ||
      cycle.refreshDuration == 0) {
    // 0 stands for an unknown rate, and the test of the duration keeps a zero out of the division
    // below.
    return 0;
  }
  // Turns a period into a rate: 16,666,667 ns gives 59.9999988, which rounds to 60 where a plain
  // cast would cut it to 59.
  return static_cast<uint32_t>(std::lround(1e9 / static_cast<double>(cycle.refreshDuration)));
}

RenderFormat VulkanSwapChain::getFormat() const { return desc_.format; }

}  // namespace rhi
