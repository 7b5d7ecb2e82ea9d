/*
 * Times 4000 draws recorded through the render interface against the same Vulkan calls made
 * directly into the same command buffer. The setup creates one pipeline, descriptor set and
 * buffer, which both sides share. time_draws() opens the list and records the common state outside
 * the timing, then times the draws it is handed. The direct side takes the raw handles out of the
 * interface's objects, so what differs is the layer between. The list is ended but not submitted,
 * so the GPU's work plays no part.
 */
#include "bench/bench.h"
#include "render_interface/vulkan/buffer.h"
#include "render_interface/vulkan/command_list.h"
#include "render_interface/vulkan/pipeline.h"

namespace sarn {
namespace {

using namespace rhi;

constexpr uint32_t kVertexShader[] = {
#include "spirv/cover.vert.inc"
};
constexpr uint32_t kPixelShader[] = {
#include "spirv/flat.frag.inc"
};
constexpr uint32_t kDraws = 4000;
constexpr float kPush[5] = {};

// Binding, pushing and drawing through the interface, against the same Vulkan calls made directly.
SARN_BENCHMARK(rhi_record) {
  const auto vulkan = CreateVulkanInterface();
  bench::Require(vulkan != nullptr, "there is a Vulkan driver");
  const auto device = vulkan->createDevice();
  const auto queue = device->createCommandQueue(RenderCommandListType::DIRECT);

  const RenderDescriptorRange range = {RenderDescriptorRangeType::DYNAMIC_CONSTANT_BUFFER};
  const RenderDescriptorSetDesc set_desc = {&range, 1};
  const RenderPushConstantRange push = {.size = sizeof kPush};
  const auto layout = device->createPipelineLayout({&push, 1, &set_desc, 1});
  const auto set = device->createDescriptorSet(set_desc);
  const auto buffer = device->createBuffer(
      {4096, RenderHeapType::UPLOAD,
       RenderBufferFlags::CONSTANT | RenderBufferFlags::VERTEX | RenderBufferFlags::INDEX});
  // The dynamic offset moves this 256-byte window: draw 7 has the highest offset, 1792, and draw 8
  // starts at 0 again. Vulkan lets no driver demand a coarser alignment than 256.
  set->setBuffer(0, buffer.get(), 256);
  const auto vertex_shader = device->createShader(kVertexShader, sizeof kVertexShader);
  const auto pixel_shader = device->createShader(kPixelShader, sizeof kPixelShader);
  RenderGraphicsPipelineDesc desc = {layout.get(), vertex_shader.get(), nullptr,
                                     pixel_shader.get()};
  // Fills slot 0 and raises the count to 1 in one step.
  desc.renderTargetFormat[desc.renderTargetCount++] = RenderFormat::R8G8B8A8_UNORM;
  const auto pipeline = device->createGraphicsPipeline(desc);
  const auto texture = device->createTexture({.flags = RenderTextureFlags::RENDER_TARGET});
  const RenderTexture* target = texture.get();
  const auto framebuffer = device->createFramebuffer({&target, nullptr, 1});
  const auto list = queue->createCommandList();

  uint64_t allocations = 0;
  const auto time_draws = [&](const std::function<void()>& draws) {
    list->begin();
    // A draw has to be recorded inside a render pass, and the direct side opens none itself, so
    // this state has to be in place before either side draws.
    list->setFramebuffer(framebuffer.get());
    list->setGraphicsPipelineLayout(layout.get());
    list->clearColor(0, {});
    const uint64_t before = bench::Allocations();
    const double nanoseconds = bench::Time(draws);
    // Summed over the rounds of both sides, so one allocation anywhere, the first round included,
    // fails the claim below.
    allocations += bench::Allocations() - before;
    list->end();
    return nanoseconds / kDraws;
  };
  const auto through_interface = [&] {
    const RenderVertexBufferView vertices = {{buffer.get()}};
    const RenderIndexBufferView indices = {{buffer.get()}};
    for (uint32_t draw = 0; draw < kDraws; ++draw) {
      const uint32_t offset = draw % 8 * 256;
      list->setPipeline(pipeline.get());
      list->setGraphicsDescriptorSetDynamic(set.get(), 0, &offset, 1);
      list->setVertexBuffers(0, &vertices, 1);
      list->setIndexBuffer(&indices);
      list->setGraphicsPushConstants(0, kPush);
      list->drawIndexedInstanced(3, 1, 0, 0, 0);
    }
  };
  const auto directly = [&] {
    // The handles are fetched before the loop, so that it holds nothing but the offset and the
    // Vulkan calls.
    const VkCommandBuffer commands = static_cast<VulkanCommandList&>(*list).vk();
    const VkPipeline vk_pipeline = static_cast<VulkanPipeline&>(*pipeline).vk();
    const VkPipelineLayout vk_layout = static_cast<VulkanPipelineLayout&>(*layout).vk();
    const VkDescriptorSet vk_set = static_cast<VulkanDescriptorSet&>(*set).vk();
    const VkBuffer vk_buffer = static_cast<VulkanBuffer&>(*buffer).vk();
    const VkDeviceSize start = 0;
    for (uint32_t draw = 0; draw < kDraws; ++draw) {
      const uint32_t offset = draw % 8 * 256;
      vkCmdBindPipeline(commands, VK_PIPELINE_BIND_POINT_GRAPHICS, vk_pipeline);
      vkCmdBindDescriptorSets(commands, VK_PIPELINE_BIND_POINT_GRAPHICS, vk_layout, 0, 1, &vk_set,
                              1, &offset);
      vkCmdBindVertexBuffers(commands, 0, 1, &vk_buffer, &start);
      vkCmdBindIndexBuffer(commands, vk_buffer, 0, VK_INDEX_TYPE_UINT16);
      // Vulkan requires the stages to match those of the push constant range in the layout.
      vkCmdPushConstants(commands, vk_layout,
                         VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, 0, sizeof kPush,
                         kPush);
      vkCmdDrawIndexed(commands, 3, 1, 0, 0, 0);
    }
  };
  const bench::Result result = bench::BestOf(
      "ns/draw", [&] { return time_draws(through_interface); },
      [&] { return time_draws(directly); });
  bench::Require(allocations == 0, "recording allocates nothing");
  return result;
}

}  // namespace
}  // namespace sarn
