/*
 * Creates a memory pool of the Vulkan Memory Allocator for one heap type and makes resources from
 * it. Textures are given the pool, while buffers are built from the context and their description.
 */
#include "render_interface/vulkan/pool.h"

#include <vk_mem_alloc.h>

#include "render_interface/vulkan/buffer.h"
#include "render_interface/vulkan/texture.h"

namespace rhi {

VulkanPool::VulkanPool(const DeviceContext& context, const RenderPoolDesc& desc)
    : context_(context) {
  const VmaAllocationCreateInfo allocation = HeapAllocation(desc.heapType);
  VmaPoolCreateInfo info = {.minBlockCount = desc.minBlockCount,
                            .maxBlockCount = desc.maxBlockCount};
  if (desc.useLinearAlgorithm) info.flags = VMA_POOL_CREATE_LINEAR_ALGORITHM_BIT;
  // The order matters: the first call writes the memory type index that the second reads through
  // info, and && skips the second if none was found.
  setValid(Succeeded(vmaFindMemoryTypeIndex(context.allocator, UINT32_MAX, &allocation,
                                            &info.memoryTypeIndex),
                     "vmaFindMemoryTypeIndex") &&
           Succeeded(vmaCreatePool(context.allocator, &info, &pool_), "vmaCreatePool"));
}

VulkanPool::~VulkanPool() { vmaDestroyPool(context_.allocator, pool_); }

std::unique_ptr<RenderBuffer> VulkanPool::createBuffer(const RenderBufferDesc& desc) {
  return std::make_unique<VulkanBuffer>(context_, desc);
}

std::unique_ptr<RenderTexture> VulkanPool::createTexture(const RenderTextureDesc& desc) {
  // To the allocator a null pool means its default pools, so a pool that failed to be created is
  // not passed on.
  if (!isValid()) return std::make_unique<VulkanTexture>(context_, desc, VkImage{});
  return std::make_unique<VulkanTexture>(context_, desc, pool_);
}

}  // namespace rhi
