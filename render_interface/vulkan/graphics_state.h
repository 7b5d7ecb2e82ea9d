#pragma once

#include "render_interface/vulkan/translate.h"

namespace rhi {

// Whether optimally tiled images of the format have the feature.
bool HasFeature(const DeviceContext& context, RenderFormat format, VkFormatFeatureFlags feature);

// The fixed-function state of a graphics pipeline as Vulkan's records, which point into this
// object. The description's target count and sample count have been checked.
class GraphicsState {
 public:
  GraphicsState(const DeviceContext& context, const RenderGraphicsPipelineDesc& desc);
  GraphicsState(const GraphicsState&) = delete;
  GraphicsState& operator=(const GraphicsState&) = delete;

  // False when enabled state holds an unknown enumerator.
  bool all_known() const { return formats_known_ && translate_.all_known(); }
  // Still without stages, layout and render pass.
  VkGraphicsPipelineCreateInfo PipelineInfo() const;

 private:
  void SetVertexInput(const RenderGraphicsPipelineDesc& desc);
  void SetRasterization(const DeviceContext& context, const RenderGraphicsPipelineDesc& desc);
  void SetMultisampling(const DeviceContext& context, const RenderGraphicsPipelineDesc& desc);
  void SetDepthStencil(const RenderGraphicsPipelineDesc& desc);
  void SetBlending(const DeviceContext& context, const RenderGraphicsPipelineDesc& desc);
  void SetDynamicState(const DeviceContext& context, const RenderGraphicsPipelineDesc& desc);

  EnumTranslator translate_;
  bool formats_known_ = true;
  std::vector<VkVertexInputBindingDescription> bindings_;
  std::vector<VkVertexInputAttributeDescription> attributes_;
  std::vector<VkSampleLocationEXT> sample_locations_;
  std::vector<VkPipelineColorBlendAttachmentState> blends_;
  std::vector<VkDynamicState> dynamic_states_;
  VkPipelineVertexInputStateCreateInfo vertex_input_;
  VkPipelineInputAssemblyStateCreateInfo input_assembly_;
  VkPipelineViewportStateCreateInfo viewport_;
  VkPipelineRasterizationStateCreateInfo rasterization_;
  VkPipelineSampleLocationsStateCreateInfoEXT sample_location_state_;
  VkPipelineMultisampleStateCreateInfo multisample_;
  VkPipelineDepthStencilStateCreateInfo depth_stencil_;
  VkPipelineColorBlendStateCreateInfo color_blend_;
  VkPipelineDynamicStateCreateInfo dynamic_;
};

}  // namespace rhi
