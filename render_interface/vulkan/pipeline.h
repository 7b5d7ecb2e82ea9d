/*
 * Holds a compiled pipeline together with what is needed to bind it and to order its draws. The
 * two CreatePipeline overloads are chosen by the type of the description and hand over ownership
 * of the result.
 */
#pragma once

#include "render_interface/vulkan/render_pass.h"

namespace rhi {

using OwnedPipeline = Owned<VkPipeline, vkDestroyPipeline>;

class VulkanPipeline final : public RenderPipeline {
 public:
  // The defaults suit compute, which has no render pass and reads no input attachments.
  VulkanPipeline(VkPipelineBindPoint bind_point, OwnedPipeline pipeline, OwnedRenderPass pass = {},
                 bool reads_inputs = false)
      : bind_point_(bind_point),
        reads_inputs_(reads_inputs),
        pass_(std::move(pass)),
        pipeline_(std::move(pipeline)) {}

  void setName(const std::string&) override {}
  RenderPipelineProgram getProgram(const std::string&) const override { return {}; }

  VkPipeline vk() const { return pipeline_.get(); }
  VkPipelineBindPoint bind_point() const { return bind_point_; }
  // Whether its layout has input attachments.
  bool reads_inputs() const { return reads_inputs_; }

 private:
  VkPipelineBindPoint bind_point_;
  bool reads_inputs_;
  OwnedRenderPass pass_;  // Its own, so that threads that make pipelines share nothing.
  // Declared after pass_, so it is destroyed before the pass it was created with.
  OwnedPipeline pipeline_;
};

// Null on failure.
std::unique_ptr<VulkanPipeline> CreatePipeline(const DeviceContext& context,
                                               const RenderComputePipelineDesc& desc);
std::unique_ptr<VulkanPipeline> CreatePipeline(const DeviceContext& context,
                                               const RenderGraphicsPipelineDesc& desc);

}  // namespace rhi
