/*
 * Creates buffers through the memory allocator, in memory chosen by heap type, and typed views
 * over them. The constructor runs Create and keeps the outcome as validity, so a failed buffer
 * still exists as an object, whose map gives null. HeapAllocation serves twice: Create allocates
 * by its answer, and map reads it to learn whether the heap is host-visible. Maps are counted, so
 * the allocator sees one map and one unmap for a whole run of nested ones.
 */
#include "render_interface/vulkan/buffer.h"

#include <vk_mem_alloc.h>

#include "render_interface/vulkan/translate.h"

namespace rhi {
namespace {

constexpr uint32_t kRaytracingFlags =
    RenderBufferFlags::ACCELERATION_STRUCTURE | RenderBufferFlags::ACCELERATION_STRUCTURE_INPUT |
    RenderBufferFlags::ACCELERATION_STRUCTURE_SCRATCH | RenderBufferFlags::SHADER_BINDING_TABLE;

constexpr VkMemoryPropertyFlags kHostMemory =
    VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;

// Prefers the extension's entry point and falls back on the core one, since the loader leaves the
// pointer of a function it could not load null. With neither, the address is 0.
uint64_t AddressOf(VkDevice device, VkBuffer buffer) {
  const VkBufferDeviceAddressInfo info = {.sType = VK_STRUCTURE_TYPE_BUFFER_DEVICE_ADDRESS_INFO,
                                          .buffer = buffer};
  const auto get =
      vkGetBufferDeviceAddressKHR ? vkGetBufferDeviceAddressKHR : vkGetBufferDeviceAddress;
  return get ? get(device, &info) : 0;
}

}  // namespace

VmaAllocationCreateInfo HeapAllocation(RenderHeapType heap) {
  switch (heap) {
    case RenderHeapType::DEFAULT:
      // Preferred, not required: the allocator may place the buffer in other memory when no
      // device-local memory is left.
      return {.preferredFlags = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT};
    case RenderHeapType::UPLOAD:
      return {.flags = VMA_ALLOCATION_CREATE_HOST_ACCESS_SEQUENTIAL_WRITE_BIT,
              .requiredFlags = kHostMemory};
    case RenderHeapType::READBACK:
      return {.flags = VMA_ALLOCATION_CREATE_HOST_ACCESS_RANDOM_BIT, .requiredFlags = kHostMemory};
    case RenderHeapType::GPU_UPLOAD:
      return {.flags = VMA_ALLOCATION_CREATE_HOST_ACCESS_SEQUENTIAL_WRITE_BIT,
              .requiredFlags = kHostMemory | VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT};
    default:
      return {};
  }
}

VulkanBuffer::VulkanBuffer(const DeviceContext& context, const RenderBufferDesc& desc)
    : context_(context), desc_(desc) {
  setValid(Create());
}

VulkanBuffer::~VulkanBuffer() {
  // One unmap balances any number of open maps, because map calls the allocator for the first of
  // them alone.
  if (map_count_ > 0) vmaUnmapMemory(context_.allocator, allocation_);
  vmaDestroyBuffer(context_.allocator, vk_, allocation_);
}

bool VulkanBuffer::Create() {
  const VkBufferCreateInfo info = {
      .sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO,
      .size = desc_.size,
      .usage = BufferUsage(desc_, context_.capabilities.bufferDeviceAddress)};
  if (desc_.flags & kRaytracingFlags) return Refuse("buffer", "ray tracing is not supported");
  if (info.size == 0 || info.usage == 0) return Refuse("buffer", "it has no size or no use");

  VmaAllocationCreateInfo allocation = HeapAllocation(desc_.heapType);
  // The allocator picks the memory from the buffer's usage and the host-access flags; with
  // automatic usage, memory asked for without such a flag must not be mapped.
  allocation.usage = VMA_MEMORY_USAGE_AUTO;
  if (desc_.committed) allocation.flags |= VMA_ALLOCATION_CREATE_DEDICATED_MEMORY_BIT;
  // Vulkan forbids even asking for more than a heap holds.
  const VkResult result =
      info.size > context_.largest_heap
          ? VK_ERROR_OUT_OF_DEVICE_MEMORY
          : vmaCreateBuffer(context_.allocator, &info, &allocation, &vk_, &allocation_, nullptr);
  if (!Succeeded(result, "vmaCreateBuffer")) return false;
  if (info.usage & VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT)
    address_ = AddressOf(context_.vk, vk_);
  return true;
}

// Nested maps share one pointer: after two maps and one unmap the count is 1 and the memory stays
// mapped. A heap that does not require host memory, such as DEFAULT, is refused even if its memory
// happens to be mappable.
void* VulkanBuffer::map(uint32_t, const RenderRange*) {
  if (!isValid()) return nullptr;
  if (map_count_ == 0) {
    const VkResult result = HeapAllocation(desc_.heapType).requiredFlags & kHostMemory
                                ? vmaMapMemory(context_.allocator, allocation_, &mapped_)
                                : VK_ERROR_MEMORY_MAP_FAILED;
    if (!Succeeded(result, "vmaMapMemory")) return nullptr;
  }
  ++map_count_;
  return mapped_;
}

// A surplus call is ignored. The written range needs no flush, as the heaps that map accepts
// require coherent memory.
void VulkanBuffer::unmap(uint32_t, const RenderRange*) {
  if (map_count_ == 0) return;
  --map_count_;
  if (map_count_ == 0) vmaUnmapMemory(context_.allocator, allocation_);
}

std::unique_ptr<RenderBufferFormattedView> VulkanBuffer::createBufferFormattedView(
    RenderFormat format) {
  return std::make_unique<VulkanBufferFormattedView>(context_, *this, format);
}

VulkanBufferFormattedView::VulkanBufferFormattedView(const DeviceContext& context,
                                                     const VulkanBuffer& buffer,
                                                     RenderFormat format) {
  const VkBufferViewCreateInfo info = {.sType = VK_STRUCTURE_TYPE_BUFFER_VIEW_CREATE_INFO,
                                       .buffer = buffer.vk(),
                                       .format = toVk(format),
                                       .range = buffer.size()};
  if (info.format == VK_FORMAT_UNDEFINED) {
    Refuse("buffer view", "unknown format");
  } else if (buffer.isValid()) {
    view_ = decltype(view_)::Create(context.vk, vkCreateBufferView, info, "vkCreateBufferView");
  }
  setValid(static_cast<bool>(view_));
}

}  // namespace rhi
