/*
 * Declares the Vulkan implementation of RenderDevice, along with the adapter listing that
 * VulkanInterface uses for its device names. A device is built in one go from an instance and a
 * preferred adapter name, and the outcome is read from isValid(). It keeps one DeviceContext,
 * which objects such as VulkanFramebuffer hold by reference instead of copying. The device
 * therefore has to outlive what it creates, and the instance has to outlive the device.
 */
#pragma once

#include <array>
#include <deque>

#include "render_interface/vulkan/buffer.h"
#include "render_interface/vulkan/command_queue.h"

namespace rhi {

// The handles belong to the instance: they need no destroying and go stale once it is destroyed.
// The properties are plain data that can be read without further Vulkan calls.
struct Adapters {
  std::vector<VkPhysicalDevice> handles;
  std::vector<VkPhysicalDeviceProperties> properties;
};

Adapters ListAdapters(VkInstance instance);

class VulkanDevice final : public RenderDevice {
 public:
  VulkanDevice(VkInstance instance, const std::string& preferred_name);
  ~VulkanDevice() override;

  // The reference stays good for the device's whole life, since the unique_ptr member and the
  // declared destructor leave the class neither copyable nor movable.
  const DeviceContext& context() const { return context_; }

  std::unique_ptr<RenderDescriptorSet> createDescriptorSet(
      const RenderDescriptorSetDesc& desc) override;
  std::unique_ptr<RenderShader> createShader(const void* data, uint64_t size,
                                             const char* entryPointName,
                                             RenderShaderFormat format) override;
  std::unique_ptr<RenderSampler> createSampler(const RenderSamplerDesc& desc) override;
  std::unique_ptr<RenderPipeline> createComputePipeline(
      const RenderComputePipelineDesc& desc) override;
  std::unique_ptr<RenderPipeline> createGraphicsPipeline(
      const RenderGraphicsPipelineDesc& desc) override;
  std::unique_ptr<RenderPipeline> createRaytracingPipeline(
      const RenderRaytracingPipelineDesc& desc, const RenderPipeline* previousPipeline) override;
  std::unique_ptr<RenderCommandQueue> createCommandQueue(RenderCommandListType type) override;
  std::unique_ptr<RenderBuffer> createBuffer(const RenderBufferDesc& desc) override;
  std::unique_ptr<RenderTexture> createTexture(const RenderTextureDesc& desc) override;
  std::unique_ptr<RenderAccelerationStructure> createAccelerationStructure(
      const RenderAccelerationStructureDesc& desc) override;
  std::unique_ptr<RenderPool> createPool(const RenderPoolDesc& desc) override;
  std::unique_ptr<RenderPipelineLayout> createPipelineLayout(
      const RenderPipelineLayoutDesc& desc) override;
  std::unique_ptr<RenderCommandFence> createCommandFence() override;
  std::unique_ptr<RenderCommandSemaphore> createCommandSemaphore() override;
  std::unique_ptr<RenderFramebuffer> createFramebuffer(const RenderFramebufferDesc& desc) override;
  std::unique_ptr<RenderQueryPool> createQueryPool(uint32_t queryCount) override;
  std::unique_ptr<RenderQueryPool> createOcclusionQueryPool(uint32_t queryCount) override;
  void setBottomLevelASBuildInfo(RenderBottomLevelASBuildInfo& buildInfo,
                                 const RenderBottomLevelASMesh* meshes, uint32_t meshCount,
                                 bool preferFastBuild, bool preferFastTrace) override;
  void setTopLevelASBuildInfo(RenderTopLevelASBuildInfo& buildInfo,
                              const RenderTopLevelASInstance* instances, uint32_t instanceCount,
                              bool preferFastBuild, bool preferFastTrace) override;
  void setShaderBindingTableInfo(RenderShaderBindingTableInfo& tableInfo,
                                 const RenderShaderBindingGroups& groups,
                                 const RenderPipeline* pipeline,
                                 RenderDescriptorSet** descriptorSets,
                                 uint32_t descriptorSetCount) override;
  const RenderDeviceCapabilities& getCapabilities() const override;
  const RenderDeviceDescription& getDescription() const override;
  RenderSampleCounts getSampleCountsSupported(RenderFormat format) const override;
  bool beginCapture() override;
  bool endCapture() override;

 private:
  // An adapter has to be in context_ before the logical device is made: vkCreateDevice takes the
  // physical device, and DeviceFeatures reads context.adapter and context.properties.
  bool PickAdapter(const std::string& preferred_name);
  bool CreateLogicalDevice();
  void CreatePipelineCache();
  bool CreateAllocator();
  void DescribeMemory();
  bool CreateEmptyVertexBuffer();

  DeviceContext context_;
  RenderDeviceDescription description_;
  // Zero is itself a valid family index, so the initial value cannot serve as a mark for a family
  // not yet chosen.
  std::array<uint32_t, 3> queue_families_ = {};  // Direct, compute, copy.
  // A deque does not relocate its elements when it grows at an end, so a pointer to a queue
  // survives later additions, which a vector would not promise.
  std::deque<VulkanQueue> queues_;
  std::unique_ptr<VulkanBuffer> empty_vertex_buffer_;
};

}  // namespace rhi
