#pragma once

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "render_interface/device.h"

namespace sarn::test {

// Its "SPIR-V" is any text but "damaged".
struct FakeShader final : rhi::RenderShader {
  explicit FakeShader(std::string text) : code(std::move(text)) { setValid(code != "damaged"); }
  void setName(const std::string&) override {}

  std::string code;
};

inline std::string CodeOf(const rhi::RenderShader* shader) {
  return shader ? static_cast<const FakeShader*>(shader)->code : "none";
}

struct FakePipeline final : rhi::RenderPipeline {
  void setName(const std::string&) override {}
  rhi::RenderPipelineProgram getProgram(const std::string&) const override { return {}; }

  std::string stages;  // "vertex geometry pixel"
  std::vector<uint32_t> constants;
};

// Makes only shaders and graphics pipelines, and lets a test hold up or fail the latter, which no
// real driver does on demand.
class FakeDevice final : public rhi::RenderDevice {
 public:
  std::unique_ptr<rhi::RenderShader> createShader(const void* data, uint64_t size, const char*,
                                                  rhi::RenderShaderFormat) override {
    ++shaders_made;
    return std::make_unique<FakeShader>(std::string(static_cast<const char*>(data), size));
  }

  std::unique_ptr<rhi::RenderPipeline> createGraphicsPipeline(
      const rhi::RenderGraphicsPipelineDesc& desc) override {
    ++pipelines_asked;
    held_.wait(true);
    if (refuse) return nullptr;
    auto pipeline = std::make_unique<FakePipeline>();
    pipeline->stages = CodeOf(desc.vertexShader) + " " + CodeOf(desc.geometryShader) + " " +
                       CodeOf(desc.pixelShader);
    for (uint32_t i = 0; i < desc.specConstantCount; ++i) {
      pipeline->constants.push_back(desc.specConstants[i].value);
    }
    return pipeline;
  }

  void Hold(bool held) {
    held_ = held;
    held_.notify_all();
  }

  std::atomic<int> shaders_made = 0;
  std::atomic<int> pipelines_asked = 0;
  std::atomic<bool> refuse = false;

 private:
  std::unique_ptr<rhi::RenderDescriptorSet> createDescriptorSet(
      const rhi::RenderDescriptorSetDesc&) override {
    std::abort();
  }
  std::unique_ptr<rhi::RenderSampler> createSampler(const rhi::RenderSamplerDesc&) override {
    std::abort();
  }
  std::unique_ptr<rhi::RenderPipeline> createComputePipeline(
      const rhi::RenderComputePipelineDesc&) override {
    std::abort();
  }
  std::unique_ptr<rhi::RenderPipeline> createRaytracingPipeline(
      const rhi::RenderRaytracingPipelineDesc&, const rhi::RenderPipeline*) override {
    std::abort();
  }
  std::unique_ptr<rhi::RenderCommandQueue> createCommandQueue(rhi::RenderCommandListType) override {
    std::abort();
  }
  std::unique_ptr<rhi::RenderBuffer> createBuffer(const rhi::RenderBufferDesc&) override {
    std::abort();
  }
  std::unique_ptr<rhi::RenderTexture> createTexture(const rhi::RenderTextureDesc&) override {
    std::abort();
  }
  std::unique_ptr<rhi::RenderAccelerationStructure> createAccelerationStructure(
      const rhi::RenderAccelerationStructureDesc&) override {
    std::abort();
  }
  std::unique_ptr<rhi::RenderPool> createPool(const rhi::RenderPoolDesc&) override { std::abort(); }
  std::unique_ptr<rhi::RenderPipelineLayout> createPipelineLayout(
      const rhi::RenderPipelineLayoutDesc&) override {
    std::abort();
  }
  std::unique_ptr<rhi::RenderCommandFence> createCommandFence() override { std::abort(); }
  std::unique_ptr<rhi::RenderCommandSemaphore> createCommandSemaphore() override { std::abort(); }
  std::unique_ptr<rhi::RenderFramebuffer> createFramebuffer(
      const rhi::RenderFramebufferDesc&) override {
    std::abort();
  }
  std::unique_ptr<rhi::RenderQueryPool> createQueryPool(uint32_t) override { std::abort(); }
  std::unique_ptr<rhi::RenderQueryPool> createOcclusionQueryPool(uint32_t) override {
    std::abort();
  }
  void setBottomLevelASBuildInfo(rhi::RenderBottomLevelASBuildInfo&,
                                 const rhi::RenderBottomLevelASMesh*, uint32_t, bool,
                                 bool) override {
    std::abort();
  }
  void setTopLevelASBuildInfo(rhi::RenderTopLevelASBuildInfo&, const rhi::RenderTopLevelASInstance*,
                              uint32_t, bool, bool) override {
    std::abort();
  }
  void setShaderBindingTableInfo(rhi::RenderShaderBindingTableInfo&,
                                 const rhi::RenderShaderBindingGroups&, const rhi::RenderPipeline*,
                                 rhi::RenderDescriptorSet**, uint32_t) override {
    std::abort();
  }
  const rhi::RenderDeviceCapabilities& getCapabilities() const override { std::abort(); }
  const rhi::RenderDeviceDescription& getDescription() const override { std::abort(); }
  rhi::RenderSampleCounts getSampleCountsSupported(rhi::RenderFormat) const override {
    std::abort();
  }
  bool beginCapture() override { std::abort(); }
  bool endCapture() override { std::abort(); }

  std::atomic<bool> held_ = false;
};

}  // namespace sarn::test
