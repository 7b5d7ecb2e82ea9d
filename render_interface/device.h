// The way in: an interface lists the adapters and makes a device, which makes everything else.
// object.h says how objects are owned and how they fail.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render_interface/command_queue.h"

namespace rhi {

enum class RenderDeviceType : uint32_t {
  UNKNOWN = 0,
  INTEGRATED = 1,
  DISCRETE = 2,
  VIRTUAL = 3,
  CPU = 4,
};

struct RenderDeviceDescription {
  std::string name = "Unknown";
  RenderDeviceType type = RenderDeviceType::UNKNOWN;
  uint32_t vendor = 0;
  uint64_t driverVersion = 0;
  uint64_t dedicatedVideoMemory = 0;  // Bytes of the largest device-local heap.
};

struct RenderDeviceCapabilities {
  bool geometryShader = false;
  uint32_t maxGeometryInputComponents = 0;  // Per vertex, the position included.
  bool raytracing = false;
  bool sampleLocations = false;
  bool descriptorIndexing = false;
  bool scalarBlockLayout = false;
  bool bufferDeviceAddress = false;
  bool storageImageWriteWithoutFormat = false;
  bool samplerMirrorClampToEdge = false;
  bool presentWait = false;
  bool displayTiming = false;
  uint64_t maxTextureSize = 0;
  uint32_t maxBoundDescriptorSets = 0;  // That one pipeline layout may hold.
  // The direct queue's timestamps are valid; without them none may be written.
  bool timestamps = false;
  bool largeDeviceLocalHeap = false;  // Above 512 MiB.
  bool uma = false;
  bool gpuUploadHeap = false;
};

// Command queues are made and destroyed on one thread; every other factory may be called on any.
class RenderDevice : public RenderObject {
 public:
  virtual std::unique_ptr<RenderDescriptorSet> createDescriptorSet(
      const RenderDescriptorSetDesc& desc) = 0;
  // Invalid unless the data is a whole number of words that begins with SPIR-V's header.
  virtual std::unique_ptr<RenderShader> createShader(
      const void* data, uint64_t size, const char* entryPointName = "main",
      RenderShaderFormat format = RenderShaderFormat::SPIRV) = 0;
  virtual std::unique_ptr<RenderSampler> createSampler(const RenderSamplerDesc& desc) = 0;
  // Pipelines are null on failure, as when a shader or the layout is invalid.
  virtual std::unique_ptr<RenderPipeline> createComputePipeline(
      const RenderComputePipelineDesc& desc) = 0;
  virtual std::unique_ptr<RenderPipeline> createGraphicsPipeline(
      const RenderGraphicsPipelineDesc& desc) = 0;
  virtual std::unique_ptr<RenderPipeline> createRaytracingPipeline(
      const RenderRaytracingPipelineDesc& desc, const RenderPipeline* previousPipeline) = 0;
  virtual std::unique_ptr<RenderCommandQueue> createCommandQueue(RenderCommandListType type) = 0;
  virtual std::unique_ptr<RenderBuffer> createBuffer(const RenderBufferDesc& desc) = 0;
  virtual std::unique_ptr<RenderTexture> createTexture(const RenderTextureDesc& desc) = 0;
  virtual std::unique_ptr<RenderAccelerationStructure> createAccelerationStructure(
      const RenderAccelerationStructureDesc& desc) = 0;
  virtual std::unique_ptr<RenderPool> createPool(const RenderPoolDesc& desc) = 0;
  virtual std::unique_ptr<RenderPipelineLayout> createPipelineLayout(
      const RenderPipelineLayoutDesc& desc) = 0;
  virtual std::unique_ptr<RenderCommandFence> createCommandFence() = 0;
  virtual std::unique_ptr<RenderCommandSemaphore> createCommandSemaphore() = 0;
  virtual std::unique_ptr<RenderFramebuffer> createFramebuffer(
      const RenderFramebufferDesc& desc) = 0;
  virtual std::unique_ptr<RenderQueryPool> createQueryPool(uint32_t queryCount) = 0;  // Timestamps.
  virtual std::unique_ptr<RenderQueryPool> createOcclusionQueryPool(uint32_t queryCount) = 0;
  virtual void setBottomLevelASBuildInfo(RenderBottomLevelASBuildInfo& buildInfo,
                                         const RenderBottomLevelASMesh* meshes, uint32_t meshCount,
                                         bool preferFastBuild, bool preferFastTrace) = 0;
  virtual void setTopLevelASBuildInfo(RenderTopLevelASBuildInfo& buildInfo,
                                      const RenderTopLevelASInstance* instances,
                                      uint32_t instanceCount, bool preferFastBuild,
                                      bool preferFastTrace) = 0;
  virtual void setShaderBindingTableInfo(RenderShaderBindingTableInfo& tableInfo,
                                         const RenderShaderBindingGroups& groups,
                                         const RenderPipeline* pipeline,
                                         RenderDescriptorSet** descriptorSets,
                                         uint32_t descriptorSetCount) = 0;
  virtual const RenderDeviceCapabilities& getCapabilities() const = 0;
  virtual const RenderDeviceDescription& getDescription() const = 0;
  virtual RenderSampleCounts getSampleCountsSupported(RenderFormat format) const = 0;
  // There is no frame debugger to talk to: both return false.
  virtual bool beginCapture() = 0;
  virtual bool endCapture() = 0;
};

struct RenderInterfaceCapabilities {
  RenderShaderFormat shaderFormat = RenderShaderFormat::UNKNOWN;
};

class RenderInterface : public RenderObject {
 public:
  // The adapter of exactly that name, else the most capable kind. Null on failure.
  virtual std::unique_ptr<RenderDevice> createDevice(const std::string& preferredName = "") = 0;
  virtual const std::vector<std::string>& getDeviceNames() const = 0;
  virtual const RenderInterfaceCapabilities& getCapabilities() const = 0;
};

// Null when there is no usable Vulkan loader or driver. Entry points are process-wide: keep one
// interface with one device at a time.
std::unique_ptr<RenderInterface> CreateVulkanInterface();

// Seeds the pipeline cache of the next device. Bytes that the driver rejects do no harm.
void SetVulkanPipelineCacheData(std::vector<uint8_t> data);

// The device's pipeline cache as the driver serialises it; empty on failure. Any thread.
std::vector<uint8_t> GetVulkanPipelineCacheData(RenderDevice* device);

}  // namespace rhi
