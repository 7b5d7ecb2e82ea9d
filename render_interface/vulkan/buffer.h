#pragma once

#include "render_interface/vulkan/barrier_state.h"
#include "render_interface/vulkan/common.h"

struct VmaAllocationCreateInfo;

namespace rhi {

// What the allocator is asked for to serve a heap.
VmaAllocationCreateInfo HeapAllocation(RenderHeapType heap);

class VulkanBuffer final : public RenderBuffer {
 public:
  VulkanBuffer(const DeviceContext& context, const RenderBufferDesc& desc);
  ~VulkanBuffer() override;

  void* map(uint32_t subresource, const RenderRange* readRange) override;
  void unmap(uint32_t subresource, const RenderRange* writtenRange) override;
  std::unique_ptr<RenderBufferFormattedView> createBufferFormattedView(
      RenderFormat format) override;
  void setName(const std::string&) override {}
  uint64_t getDeviceAddress() const override { return address_; }

  VkBuffer vk() const { return vk_; }
  uint64_t size() const { return desc_.size; }
  // Of a buffer only the stages count.
  BarrierState& barrier_state() { return barrier_state_; }

 private:
  bool Create();

  VkBuffer vk_ = VK_NULL_HANDLE;
  const DeviceContext& context_;
  RenderBufferDesc desc_;
  VmaAllocation allocation_ = nullptr;
  uint64_t address_ = 0;
  // Counted here because the allocator's own count is only eight bits wide.
  uint64_t map_count_ = 0;
  void* mapped_ = nullptr;
  BarrierState barrier_state_;
};

class VulkanBufferFormattedView final : public RenderBufferFormattedView {
 public:
  VulkanBufferFormattedView(const DeviceContext& context, const VulkanBuffer& buffer,
                            RenderFormat format);

  VkBufferView vk() const { return view_.get(); }

 private:
  Owned<VkBufferView, vkDestroyBufferView> view_;
};

}  // namespace rhi
