/*
 * Declares the classes that hold descriptor layouts, descriptor sets and pipeline layouts for
 * Vulkan. The first is a part of the other two: a set allocates itself from its own layout, and a
 * pipeline layout keeps one for each set number. Handles are released through Owned members, so
 * none of the classes declares a destructor.
 */
#pragma once

#include <initializer_list>

#include "render_interface/vulkan/common.h"

namespace rhi {

class VulkanDescriptorSetLayout {
 public:
  VulkanDescriptorSetLayout(const DeviceContext& context, const RenderDescriptorSetDesc& desc);

  VkDescriptorSetLayout vk() const { return layout_.get(); }  // Null on failure.
  // One for each range, in order.
  const std::vector<VkDescriptorSetLayoutBinding>& bindings() const { return bindings_; }

 private:
  bool Create(const DeviceContext& context, const RenderDescriptorSetDesc& desc);

  // Kept after creation because descriptor sets copy it to place their writes and pipeline layouts
  // search it for input attachments. Once construction ends, its immutable sampler pointers are
  // null.
  std::vector<VkDescriptorSetLayoutBinding> bindings_;
  Owned<VkDescriptorSetLayout, vkDestroyDescriptorSetLayout> layout_;
};

// Has a descriptor pool to itself, of exactly its size.
class VulkanDescriptorSet final : public RenderDescriptorSet {
 public:
  VulkanDescriptorSet(const DeviceContext& context, const RenderDescriptorSetDesc& desc);

  void setBuffer(uint32_t descriptorIndex, const RenderBuffer* buffer, uint64_t bufferSize,
                 const RenderBufferStructuredView* structuredView,
                 const RenderBufferFormattedView* formattedView) override;
  void setTexture(uint32_t descriptorIndex, const RenderTexture* texture,
                  RenderTextureLayout layout, const RenderTextureView* view) override;
  void setSampler(uint32_t descriptorIndex, const RenderSampler* sampler) override;
  void setAccelerationStructure(uint32_t descriptorIndex,
                                const RenderAccelerationStructure* structure) override;

  VkDescriptorSet vk() const { return vk_; }

 private:
  bool Allocate(const RenderDescriptorSetDesc& desc);
  // `payload` holds the info pointers, and `types` are the descriptor types they can serve.
  void Write(uint32_t index, VkWriteDescriptorSet payload,
             std::initializer_list<VkDescriptorType> types);

  // Belongs to pool_: destroying a pool frees the sets in it, so this handle is not freed on its
  // own.
  VkDescriptorSet vk_ = VK_NULL_HANDLE;
  VkDevice device_;
  // Has to stay above ranges_, which the constructor copies from the bindings of this layout.
  VulkanDescriptorSetLayout layout_;
  std::vector<VkDescriptorSetLayoutBinding> ranges_;  // With the counts that were allocated.
  Owned<VkDescriptorPool, vkDestroyDescriptorPool> pool_;
};

class VulkanPipelineLayout final : public RenderPipelineLayout {
 public:
  VulkanPipelineLayout(const DeviceContext& context, const RenderPipelineLayoutDesc& desc);

  VkPipelineLayout vk() const { return layout_.get(); }
  const std::vector<VkPushConstantRange>& push_constants() const { return push_constants_; }
  bool HasInputAttachments() const;

 private:
  bool Create(const DeviceContext& context, const RenderPipelineLayoutDesc& desc);

  std::vector<VkPushConstantRange> push_constants_;
  // The index is the set number.
  std::vector<VulkanDescriptorSetLayout> sets_;
  Owned<VkPipelineLayout, vkDestroyPipelineLayout> layout_;
};

}  // namespace rhi
