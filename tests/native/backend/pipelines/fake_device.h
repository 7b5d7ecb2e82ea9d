/*
 * Stands in for the graphics device so that tests can see which shaders went into a pipeline and
 * decide when and whether its creation succeeds. A text is wrapped into a small SPIR-V module,
 * createShader() takes it out again, and createGraphicsPipeline() joins the texts of its stages
 * into a string to compare. Pipeline creation may run on several threads at once, so the counters
 * and switches they share with the test are atomic. A test that holds the device must release it
 * before anything waits for those threads.
 */
#pragma once

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "native/packet/guest_shader.h"
#include "render_interface/device.h"
#include "support/bytes.h"

namespace sarn::test {

// A module of the form that the host lets through, carrying the text as its one string; the fake
// device makes a shader of that text.
inline std::string FakeSpirv(native::ShaderStage stage, std::string_view text) {
  // One word more than the full ones leaves room for a terminating zero. The 9 characters of
  // "stored-vs" take 3 words, and a text of 8 takes 3 as well.
  const uint32_t text_words = static_cast<uint32_t>(text.size() / 4 + 1);
  // SPIR-V's execution models: 0 is Vertex and 4 is Fragment, which any stage but kVertex gets
  // here.
  const uint32_t model = stage == native::ShaderStage::kVertex ? 0 : 4;
  std::vector<uint32_t> words = {0x07230203,
                                 0x00010000,
                                 0,
                                 8,
                                 0,  // header
                                 0x0005000F,
                                 model,
                                 1,
                                 0x6E69616D,
                                 0,  // OpEntryPoint ... "main"
                                 (text_words + 2) << 16 | 7,
                                 2};  // OpString %2 "<text>"
  // The new words are zero, which pads and ends the string. The text then starts at word 12, right
  // after the 5 header words, the 5 of OpEntryPoint and the first 2 of OpString.
  words.resize(words.size() + text_words);
  std::memcpy(&words[12], text.data(), text.size());
  // The function's result id is 1, the id that OpEntryPoint names. An instruction's first word
  // holds its length above its opcode, so 0x00050036 is five words of opcode 0x36.
  for (const uint32_t word : {0x00050036u, 3u, 1u, 0u, 4u, 0x00010038u}) {  // OpFunction, end
    words.push_back(word);
  }
  return std::string(reinterpret_cast<const char*>(words.data()), words.size() * 4);
}

// The text of a FakeSpirv() module, or else all of the bytes.
inline std::string FakeSpirvText(std::string_view code) {
  constexpr size_t kStringAt = 12 * 4;
  // The size is tested first so that the load never reads past a short text. Plain text without
  // the magic number is returned whole.
  if (code.size() < kStringAt || LoadLittle<uint32_t>(code.data()) != 0x07230203) {
    return std::string(code);
  }
  // Going through data() cuts the text at its first zero, which drops the padding and the function
  // behind it.
  return std::string(code.substr(kStringAt).data());
}

// Its "SPIR-V" is any text but "damaged".
struct FakeShader final : rhi::RenderShader {
  explicit FakeShader(std::string text) : code(std::move(text)) { setValid(code != "damaged"); }
  void setName(const std::string&) override {}

  std::string code;
};

// The cast is unchecked, so any shader that reaches a pipeline here must be a FakeShader. A null
// stage reads as "none".
inline std::string CodeOf(const rhi::RenderShader* shader) {
  return shader ? static_cast<const FakeShader*>(shader)->code : "none";
}

struct FakePipeline final : rhi::RenderPipeline {
  void setName(const std::string&) override {}
  rhi::RenderPipelineProgram getProgram(const std::string&) const override { return {}; }

  std::string stages;  // "vertex geometry pixel"
  // The values alone, in the order of the description.
  std::vector<uint32_t> constants;
};

// Makes only shaders and graphics pipelines, and lets a test hold up or fail the latter, which no
// real driver does on demand.
class FakeDevice final : public rhi::RenderDevice {
 public:
  std::unique_ptr<rhi::RenderShader> createShader(const void* data, uint64_t size, const char*,
                                                  rhi::RenderShaderFormat) override {
    // A damaged text still counts and still gives an object; the caller has to ask that object
    // whether it is valid.
    ++shaders_made;
    return std::make_unique<FakeShader>(
        FakeSpirvText(std::string_view(static_cast<const char*>(data), size)));
  }

  std::unique_ptr<rhi::RenderPipeline> createGraphicsPipeline(
      const rhi::RenderGraphicsPipelineDesc& desc) override {
    // Counted before the wait, so a test can tell how many creations are in progress while the
    // device is held.
    ++pipelines_asked;
    // Blocks for as long as the value is true and returns at once otherwise.
    held_.wait(true);
    // Read after the wait, so a test can still change the outcome of a creation that is being
    // held.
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
    // The store must come before the notification, or a woken thread would see the old value and
    // sleep on. Several threads may be waiting, hence notify_all().
    held_ = held;
    held_.notify_all();
  }

  std::atomic<int> shaders_made = 0;
  std::atomic<int> pipelines_asked = 0;
  std::atomic<bool> refuse = false;

 private:
  // The remaining overrides exist because the interface demands them. A call through the base
  // class still reaches them, and abort() never returns, so they need no result, not even those
  // that return a reference.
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
