#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "render_interface/device.h"

namespace sarn::test {

// Passes everything on to a real device. It counts what is made, and can refuse objects or claim
// other capabilities.
class SpyDevice : public rhi::RenderDevice {
 public:
  explicit SpyDevice(rhi::RenderDevice& device)
      : capabilities(device.getCapabilities()), device_(device) {}

  rhi::RenderDeviceCapabilities capabilities;
  std::atomic<uint32_t> buffers_made = 0;
  std::atomic<uint32_t> textures_made = 0;
  std::atomic<uint32_t> pipelines_made = 0;
  std::atomic<bool> refuse_buffers = false;
  std::atomic<bool> refuse_textures = false;
  std::atomic<bool> refuse_pipelines = false;
  // Refuses the buffers for which it is true.
  std::function<bool(const rhi::RenderBufferDesc&)> refuses_buffer;
  // Sees each buffer that was made.
  std::function<void(const rhi::RenderBuffer&, const rhi::RenderBufferDesc&)> after_buffer;
  // Runs on the creating thread before each graphics pipeline.
  std::function<void(const rhi::RenderGraphicsPipelineDesc&)> before_pipeline;
  // Refuses the graphics pipelines for which it is true.
  std::function<bool(const rhi::RenderGraphicsPipelineDesc&)> refuses_pipeline;
  // May change what is made.
  std::function<void(rhi::RenderTextureDesc&)> before_texture;
  // Sees each texture that was made.
  std::function<void(rhi::RenderTexture&, const rhi::RenderTextureDesc&)> after_texture;
  // Fills each new buffer of the upload heap, as a driver may leave fresh memory: this one zeroes
  // it, which hides a read of bytes that nobody wrote.
  std::optional<uint8_t> fresh_upload_byte;

  template <typename Object>
  using Made = std::unique_ptr<Object>;

  Made<rhi::RenderBuffer> createBuffer(const rhi::RenderBufferDesc& desc) override {
    ++buffers_made;
    const bool refused = refuse_buffers || (refuses_buffer && refuses_buffer(desc));
    Made<rhi::RenderBuffer> buffer =
        device_.createBuffer(refused ? rhi::RenderBufferDesc{.size = 0} : desc);
    if (fresh_upload_byte && desc.heapType == rhi::RenderHeapType::UPLOAD &&
        rhi::IsValid(buffer.get())) {
      if (void* data = buffer->map()) std::memset(data, *fresh_upload_byte, desc.size);
      buffer->unmap();
    }
    if (after_buffer && buffer) after_buffer(*buffer, desc);
    return buffer;
  }
  Made<rhi::RenderTexture> createTexture(const rhi::RenderTextureDesc& desc) override {
    ++textures_made;
    rhi::RenderTextureDesc made = refuse_textures ? rhi::RenderTextureDesc{.width = 0} : desc;
    if (before_texture) before_texture(made);
    Made<rhi::RenderTexture> texture = device_.createTexture(made);
    if (after_texture && texture) after_texture(*texture, made);
    return texture;
  }
  Made<rhi::RenderPipeline> createGraphicsPipeline(
      const rhi::RenderGraphicsPipelineDesc& desc) override {
    if (before_pipeline) before_pipeline(desc);
    ++pipelines_made;
    const bool refused = refuse_pipelines || (refuses_pipeline && refuses_pipeline(desc));
    return refused ? nullptr : device_.createGraphicsPipeline(desc);
  }
  const rhi::RenderDeviceCapabilities& getCapabilities() const override { return capabilities; }

  Made<rhi::RenderDescriptorSet> createDescriptorSet(
      const rhi::RenderDescriptorSetDesc& desc) override {
    return device_.createDescriptorSet(desc);
  }
  // Like a driver, refuses a module that needs geometry shaders when it claims to have none.
  Made<rhi::RenderShader> createShader(const void* data, uint64_t size, const char* entry,
                                       rhi::RenderShaderFormat format) override {
    if (!capabilities.geometryShader && NeedsGeometryShaders(data, size)) return nullptr;
    return device_.createShader(data, size, entry, format);
  }
  Made<rhi::RenderSampler> createSampler(const rhi::RenderSamplerDesc& desc) override {
    return device_.createSampler(desc);
  }
  Made<rhi::RenderPipeline> createComputePipeline(
      const rhi::RenderComputePipelineDesc& desc) override {
    return device_.createComputePipeline(desc);
  }
  Made<rhi::RenderPipelineLayout> createPipelineLayout(
      const rhi::RenderPipelineLayoutDesc& desc) override {
    return device_.createPipelineLayout(desc);
  }
  Made<rhi::RenderFramebuffer> createFramebuffer(const rhi::RenderFramebufferDesc& desc) override {
    return device_.createFramebuffer(desc);
  }
  Made<rhi::RenderQueryPool> createQueryPool(uint32_t count) override {
    return device_.createQueryPool(count);
  }
  Made<rhi::RenderQueryPool> createOcclusionQueryPool(uint32_t count) override {
    return device_.createOcclusionQueryPool(count);
  }
  const rhi::RenderDeviceDescription& getDescription() const override {
    return device_.getDescription();
  }
  rhi::RenderSampleCounts getSampleCountsSupported(rhi::RenderFormat format) const override {
    return device_.getSampleCountsSupported(format);
  }

  // The backend has no use for the rest.
  Made<rhi::RenderPipeline> createRaytracingPipeline(const rhi::RenderRaytracingPipelineDesc&,
                                                     const rhi::RenderPipeline*) override {
    return nullptr;
  }
  Made<rhi::RenderCommandQueue> createCommandQueue(rhi::RenderCommandListType) override {
    return nullptr;
  }
  Made<rhi::RenderAccelerationStructure> createAccelerationStructure(
      const rhi::RenderAccelerationStructureDesc&) override {
    return nullptr;
  }
  Made<rhi::RenderPool> createPool(const rhi::RenderPoolDesc&) override { return nullptr; }
  Made<rhi::RenderCommandFence> createCommandFence() override { return nullptr; }
  Made<rhi::RenderCommandSemaphore> createCommandSemaphore() override { return nullptr; }
  void setBottomLevelASBuildInfo(rhi::RenderBottomLevelASBuildInfo&,
                                 const rhi::RenderBottomLevelASMesh*, uint32_t, bool,
                                 bool) override {}
  void setTopLevelASBuildInfo(rhi::RenderTopLevelASBuildInfo&, const rhi::RenderTopLevelASInstance*,
                              uint32_t, bool, bool) override {}
  void setShaderBindingTableInfo(rhi::RenderShaderBindingTableInfo&,
                                 const rhi::RenderShaderBindingGroups&, const rhi::RenderPipeline*,
                                 rhi::RenderDescriptorSet**, uint32_t) override {}
  bool beginCapture() override { return false; }
  bool endCapture() override { return false; }

 private:
  // Whether a SPIR-V module declares the Geometry capability. Capabilities come first.
  static bool NeedsGeometryShaders(const void* data, uint64_t size) {
    constexpr uint32_t kHeaderWords = 5, kOpCapability = 17, kGeometry = 2;
    std::vector<uint32_t> words(size / sizeof(uint32_t));
    std::memcpy(words.data(), data, words.size() * sizeof(uint32_t));
    for (size_t at = kHeaderWords; at + 1 < words.size() && (words[at] & 0xFFFF) == kOpCapability;
         at += std::max(words[at] >> 16, 1u)) {
      if (words[at + 1] == kGeometry) return true;
    }
    return false;
  }

  rhi::RenderDevice& device_;
};

}  // namespace sarn::test
