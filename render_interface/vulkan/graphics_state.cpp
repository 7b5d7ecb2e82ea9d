/*
 * Translates a graphics pipeline description into Vulkan's fixed-function records. The constructor
 * runs one Set method per group of state; where a record needs an array, the vector is filled
 * first, since growing it later could move the storage the record points at. PipelineInfo() ties
 * the records together. Values that cannot be translated do not stop the work: they are remembered
 * in translate_ and formats_known_, and all_known() reports them afterwards.
 */
#include "render_interface/vulkan/graphics_state.h"

#include <algorithm>
#include <span>

namespace rhi {

// An untranslatable format has no features. If `feature` holds several bits, a single match is
// enough for true.
bool HasFeature(const DeviceContext& context, RenderFormat format, VkFormatFeatureFlags feature) {
  if (toVk(format) == VK_FORMAT_UNDEFINED) return false;
  VkFormatProperties properties;
  vkGetPhysicalDeviceFormatProperties(context.adapter, toVk(format), &properties);
  return properties.optimalTilingFeatures & feature;
}

GraphicsState::GraphicsState(const DeviceContext& context, const RenderGraphicsPipelineDesc& desc) {
  SetVertexInput(desc);
  SetRasterization(context, desc);
  SetMultisampling(context, desc);
  SetDepthStencil(desc);
  SetBlending(context, desc);
  SetDynamicState(context, desc);
}

// What is returned is a copy, but its pointers lead into this object, which must stay alive until
// vkCreateGraphicsPipelines has returned.
VkGraphicsPipelineCreateInfo GraphicsState::PipelineInfo() const {
  return {.sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO,
          .pVertexInputState = &vertex_input_,
          .pInputAssemblyState = &input_assembly_,
          .pViewportState = &viewport_,
          .pRasterizationState = &rasterization_,
          .pMultisampleState = &multisample_,
          .pDepthStencilState = &depth_stencil_,
          .pColorBlendState = &color_blend_,
          .pDynamicState = &dynamic_};
}

void GraphicsState::SetVertexInput(const RenderGraphicsPipelineDesc& desc) {
  for (const RenderInputSlot& slot : std::span(desc.inputSlots, desc.inputSlotCount)) {
    bindings_.push_back({slot.index, slot.stride, translate_(slot.rate)});
  }
  for (const RenderInputElement& element : std::span(desc.inputElements, desc.inputElementCount)) {
    attributes_.push_back(
        {element.location, element.slotIndex, toVk(element.format), element.offset});
    // One unknown format makes this false for good, whatever follows. The attribute is still
    // stored, so all_known() has to be checked before the records are used.
    formats_known_ &= attributes_.back().format != VK_FORMAT_UNDEFINED;
  }
  vertex_input_ = {.sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO,
                   .vertexBindingDescriptionCount = CountOf(bindings_),
                   .pVertexBindingDescriptions = bindings_.data(),
                   .vertexAttributeDescriptionCount = CountOf(attributes_),
                   .pVertexAttributeDescriptions = attributes_.data()};
  // Restart is on for the two strip topologies. There the highest index value, 0xFFFF for 16-bit
  // indices, ends the strip and cannot name a vertex.
  input_assembly_ = {
      .sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO,
      .topology = translate_(desc.primitiveTopology),
      .primitiveRestartEnable = desc.primitiveTopology == RenderPrimitiveTopology::LINE_STRIP ||
                                desc.primitiveTopology == RenderPrimitiveTopology::TRIANGLE_STRIP};
}

void GraphicsState::SetRasterization(const DeviceContext& context,
                                     const RenderGraphicsPipelineDesc& desc) {
  // A pipeline without colour targets still needs one viewport, so 0 gives 1. Four targets give 4
  // when max_viewports is 16, and 1 when it is 1. std::clamp requires max_viewports to be at least
  // 1.
  const uint32_t viewports = std::clamp(desc.renderTargetCount, 1u, context.max_viewports);
  viewport_ = {.sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO,
               .viewportCount = viewports,
               .scissorCount = viewports};
  // Clamping depth replaces clipping at the near and far planes but needs the depthClamp feature;
  // without it, clipping stays on even when the description turns it off. Dynamic bias enables
  // depth bias although the static values may be zero, since vkCmdSetDepthBias has no effect on a
  // pipeline with bias disabled. A line width other than 1 would need the wideLines feature.
  rasterization_ = {.sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO,
                    .depthClampEnable = !desc.depthClipEnabled && context.features.depthClamp,
                    .polygonMode = VK_POLYGON_MODE_FILL,
                    .cullMode = static_cast<VkCullModeFlags>(translate_(desc.cullMode)),
                    .frontFace = desc.frontFace == RenderFrontFace::COUNTER_CLOCKWISE
                                     ? VK_FRONT_FACE_COUNTER_CLOCKWISE
                                     : VK_FRONT_FACE_CLOCKWISE,
                    .depthBiasEnable = desc.dynamicDepthBiasEnabled || desc.depthBias != 0 ||
                                       desc.depthBiasClamp != 0 || desc.slopeScaledDepthBias != 0,
                    .depthBiasConstantFactor = static_cast<float>(desc.depthBias),
                    .depthBiasClamp = desc.depthBiasClamp,
                    .depthBiasSlopeFactor = desc.slopeScaledDepthBias,
                    .lineWidth = 1};
}

void GraphicsState::SetMultisampling(const DeviceContext& context,
                                     const RenderGraphicsPipelineDesc& desc) {
  const RenderMultisampling& wanted = desc.multisampling;
  // Vulkan's sample-count bits have the value of the count, so 4 becomes VK_SAMPLE_COUNT_4_BIT.
  const auto samples = static_cast<VkSampleCountFlagBits>(wanted.sampleCount);
  multisample_ = {.sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO,
                  .rasterizationSamples = samples,
                  .alphaToCoverageEnable = desc.alphaToCoverageEnabled};
  // Without custom locations pNext stays null, so sample_location_state_ is not read and need not
  // be filled.
  if (!wanted.sampleLocationsEnabled) return;
  const float* range = context.sample_locations.sampleLocationCoordinateRange;
  for (const RenderSampleLocation location :
       std::span(wanted.sampleLocations, wanted.sampleCount)) {
    sample_locations_.push_back(SampleLocation(location, range[0], range[1]));
  }
  // A 1x1 grid repeats one pattern for every pixel, so the number of locations equals the sample
  // count: four for 4x.
  sample_location_state_ = {
      .sType = VK_STRUCTURE_TYPE_PIPELINE_SAMPLE_LOCATIONS_STATE_CREATE_INFO_EXT,
      .sampleLocationsEnable = VK_TRUE,
      .sampleLocationsInfo = {.sType = VK_STRUCTURE_TYPE_SAMPLE_LOCATIONS_INFO_EXT,
                              .sampleLocationsPerPixel = samples,
                              .sampleLocationGridSize = {1, 1},
                              .sampleLocationsCount = CountOf(sample_locations_),
                              .pSampleLocations = sample_locations_.data()}};
  multisample_.pNext = &sample_location_state_;
}

void GraphicsState::SetDepthStencil(const RenderGraphicsPipelineDesc& desc) {
  // Both faces share the masks and the reference. The reference is baked into the pipeline, as
  // SetDynamicState does not list it, so a different value takes another pipeline.
  const auto stencil = [&](const RenderStencilFace& face) {
    return VkStencilOpState{.failOp = translate_(face.failOp, desc.stencilEnabled),
                            .passOp = translate_(face.passOp, desc.stencilEnabled),
                            .depthFailOp = translate_(face.depthFailOp, desc.stencilEnabled),
                            .compareOp = translate_(face.function, desc.stencilEnabled),
                            .compareMask = desc.stencilReadMask,
                            .writeMask = desc.stencilWriteMask,
                            .reference = desc.stencilReference};
  };
  // Vulkan writes no depth while the depth test is off, whatever depthWriteEnable says. Writing
  // without testing takes an enabled test with a compare function that lets everything pass.
  depth_stencil_ = {.sType = VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO,
                    .depthTestEnable = desc.depthEnabled,
                    .depthWriteEnable = desc.depthWriteEnabled,
                    .depthCompareOp = translate_(desc.depthFunction, desc.depthEnabled),
                    .stencilTestEnable = desc.stencilEnabled,
                    .front = stencil(desc.stencilFrontFace),
                    .back = stencil(desc.stencilBackFace),
                    .maxDepthBounds = 1};
}

void GraphicsState::SetBlending(const DeviceContext& context,
                                const RenderGraphicsPipelineDesc& desc) {
  constexpr VkColorComponentFlags kAllComponents = 0xF;
  for (uint32_t i = 0; i < desc.renderTargetCount; ++i) {
    const RenderBlendDesc& blend = desc.renderTargetBlend[i];
    // Blending into signed and 32-bit formats is optional. A plain write beats losing the draw.
    const bool on = blend.blendEnabled && HasFeature(context, desc.renderTargetFormat[i],
                                                     VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BLEND_BIT);
    // Each target gets an entry, blended or not, because Vulkan expects as many as the subpass has
    // colour attachments. Passing `on` keeps unknown factors from counting against all_known()
    // where blending is off. The write mask is cut to the four component bits: 0x1F becomes 0xF.
    blends_.push_back({.blendEnable = on,
                       .srcColorBlendFactor = translate_(blend.srcBlend, on),
                       .dstColorBlendFactor = translate_(blend.dstBlend, on),
                       .colorBlendOp = translate_(blend.blendOp, on),
                       .srcAlphaBlendFactor = translate_(blend.srcBlendAlpha, on),
                       .dstAlphaBlendFactor = translate_(blend.dstBlendAlpha, on),
                       .alphaBlendOp = translate_(blend.blendOpAlpha, on),
                       .colorWriteMask = blend.writeMask & kAllComponents});
  }
  color_blend_ = {.sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO,
                  .logicOpEnable = desc.logicOpEnabled,
                  .logicOp = translate_(desc.logicOp, desc.logicOpEnabled),
                  .attachmentCount = CountOf(blends_),
                  .pAttachments = blends_.data()};
}

void GraphicsState::SetDynamicState(const DeviceContext& context,
                                    const RenderGraphicsPipelineDesc& desc) {
  // The pipeline stores no values for the states listed here, so a command buffer has to set each
  // of them before drawing. The viewport record can therefore leave its viewport and scissor
  // pointers null.
  dynamic_states_ = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
  if (desc.dynamicDepthBiasEnabled) dynamic_states_.push_back(VK_DYNAMIC_STATE_DEPTH_BIAS);
  // The shading rate enumerator may be used only on a device created with the feature, so this
  // follows the context and not the description.
  if (context.fragment_shading_rate) {
    dynamic_states_.push_back(VK_DYNAMIC_STATE_FRAGMENT_SHADING_RATE_KHR);
  }
  dynamic_ = {.sType = VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO,
              .dynamicStateCount = CountOf(dynamic_states_),
              .pDynamicStates = dynamic_states_.data()};
}

}  // namespace rhi
