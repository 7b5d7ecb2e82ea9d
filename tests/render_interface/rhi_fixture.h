/*
 * Gives rendering tests a GPU device that checks synchronisation, plus helpers that build shaders,
 * layouts, render targets and a flat-colour pipeline description. A test makes a Target, creates a
 * pipeline from FlatDesc, and on an open command list calls Bind and then Fill as often as it
 * needs. The cover and flat shaders and the layout are shared by these helpers, and the colour and
 * depth of a fill travel as push constants.
 */
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "render_interface/switches.h"
#include "render_interface/vulkan/common.h"
#include "tests/support/gpu.h"
#include "tests/support/swapped.h"

namespace rhi {

using sarn::test::Swapped;

inline constexpr uint32_t kCoverVert[] = {
#include "spirv/cover.vert.inc"
};
inline constexpr uint32_t kFlatFrag[] = {
#include "spirv/flat.frag.inc"
};

// The colours are packed as 0xAABBGGRR, so on a little-endian machine their bytes lie in memory as
// R, G, B, A.
inline constexpr uint32_t kBlack = 0xFF000000;
inline constexpr uint32_t kRed = 0xFF0000FF;
inline constexpr uint32_t kGreen = 0xFF00FF00;
inline constexpr uint32_t kBlue = 0xFFFF0000;

// Unpacks from the low byte upwards and scales to 0..1: kRed, 0xFF0000FF, gives red 255 / 255 = 1,
// green 0, blue 0 and alpha 1.
inline RenderColor ColorOf(uint32_t abgr) {
  const auto channel = [&](int shift) { return static_cast<float>(abgr >> shift & 0xFF) / 255; };
  return {channel(0), channel(8), channel(16), channel(24)};
}

// Runs the work on the calling thread and returns what reached stderr meanwhile. Captures cannot
// be nested, so the work must not call this again.
template <typename Work>
std::string StderrOf(Work work) {
  testing::internal::CaptureStderr();
  work();
  return testing::internal::GetCapturedStderr();
}

// A device that also checks synchronisation, and the means to fill rectangles with a colour.
class RhiTest : public testing::Test {
 protected:
  struct Push {
    RenderColor color;
    float depth;
  };

  struct Target {
    std::unique_ptr<RenderTexture> color;
    std::unique_ptr<RenderTexture> depth;
    std::unique_ptr<RenderFramebuffer> framebuffer;

    // Has to come before Fill on the same list, since Fill sets a scissor but neither framebuffer
    // nor viewport.
    void Bind(RenderCommandList& list) const {
      list.barrier(RenderBarrierStages::GRAPHICS, color.get(), RenderTextureLayout::COLOR_WRITE);
      list.barrier(RenderBarrierStages::GRAPHICS, depth.get(), RenderTextureLayout::DEPTH_WRITE);
      list.setFramebuffer(framebuffer.get());
      const RenderViewport viewport = {.width = static_cast<float>(framebuffer->getWidth()),
                                       .height = static_cast<float>(framebuffer->getHeight())};
      list.setViewports(&viewport, 1);
    }
  };

  static constexpr RenderRect kEverywhere = {0, 0, 4096, 4096};
  static constexpr RenderFormat kDepthStencil = RenderFormat::D32_FLOAT_S8_UINT;

  template <size_t N>
  std::unique_ptr<RenderShader> Shader(const uint32_t (&words)[N]) {
    return device_.createShader(words, sizeof words);
  }

  std::unique_ptr<RenderPipelineLayout> Layout(
      std::initializer_list<RenderDescriptorSetDesc> sets = {}) {
    const RenderPushConstantRange push = {.size = sizeof(Push)};
    return device_.createPipelineLayout({&push, 1, sets.begin(), CountOf(sets)});
  }

  Target MakeTarget(uint32_t width, uint32_t height, RenderFormat depth = RenderFormat::UNKNOWN,
                    uint32_t samples = 1) {
    RenderTextureDesc desc = {.width = width,
                              .height = height,
                              .multisampling = {samples},
                              .flags = RenderTextureFlags::RENDER_TARGET};
    Target target = {device_.createTexture(desc)};
    // The description is reused, so the depth texture gets the same size and sample count as the
    // colour texture.
    desc.format = depth;
    desc.flags = RenderTextureFlags::DEPTH_TARGET;
    if (depth != RenderFormat::UNKNOWN) target.depth = device_.createTexture(desc);
    const RenderTexture* color = target.color.get();
    target.framebuffer = device_.createFramebuffer({&color, nullptr, 1, target.depth.get()});
    return target;
  }

  RenderGraphicsPipelineDesc FlatDesc(RenderFormat depth = RenderFormat::UNKNOWN) const {
    RenderGraphicsPipelineDesc desc = {layout_.get(), cover_.get(), nullptr, flat_.get()};
    desc.renderTargetFormat[desc.renderTargetCount++] = RenderFormat::R8G8B8A8_UNORM;
    desc.depthTargetFormat = depth;
    return desc;
  }

  void Fill(RenderCommandList& list, const RenderPipeline* pipeline, uint32_t color,
            RenderRect rect = kEverywhere, float depth = 0) {
    // The push constants go through layout_, so the pipeline has to be built with that layout, as
    // FlatDesc does. Three vertices are drawn whatever the rectangle is, and the scissor cuts the
    // result down to it.
    const Push push = {ColorOf(color), depth};
    list.setPipeline(pipeline);
    list.setGraphicsPipelineLayout(layout_.get());
    list.setGraphicsPushConstants(0, &push);
    list.setScissors(&rect, 1);
    list.drawInstanced(3, 1, 0, 0);
  }

  // Order matters from here on: device_ refers into gpu_, and the initialisers below use device_.
  // Destruction runs backwards, so these objects go before the device.
  sarn::test::Gpu gpu_{{.check_synchronization = true}};
  RenderDevice& device_ = gpu_.device();
  std::unique_ptr<RenderShader> cover_ = Shader(kCoverVert);
  std::unique_ptr<RenderShader> flat_ = Shader(kFlatFrag);
  std::unique_ptr<RenderPipelineLayout> layout_ = Layout();
};

}  // namespace rhi
