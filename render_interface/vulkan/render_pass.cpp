/*
 * Turns a RenderPassShape and a clear mask into a Vulkan render pass with one subpass. The colour
 * attachments come first and depth last, an order the framebuffer's images and PassTracker's clear
 * values must share. The mask changes load operations alone, so passes that clear and passes that
 * do not stay compatible for the same shape. Dependencies orders a pass against its neighbours
 * and, where shaders read colour attachments, permits a barrier inside it.
 */
#include "render_interface/vulkan/render_pass.h"

#include <span>

namespace rhi {
namespace {

VkAttachmentDescription ColorAttachment(const RenderPassShape& shape, uint32_t index, bool clear) {
  // A clear takes precedence over both of these, even where the shape says the old contents do not
  // matter.
  const VkAttachmentLoadOp keep =
      shape.color_load_dont_care ? VK_ATTACHMENT_LOAD_OP_DONT_CARE : VK_ATTACHMENT_LOAD_OP_LOAD;
  return {.format = shape.color_formats[index],
          .samples = static_cast<VkSampleCountFlagBits>(shape.samples),
          .loadOp = clear ? VK_ATTACHMENT_LOAD_OP_CLEAR : keep,
          .storeOp = VK_ATTACHMENT_STORE_OP_STORE,
          .stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE,
          .stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE,
          .initialLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
          .finalLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
}

VkAttachmentDescription DepthAttachment(const RenderPassShape& shape, uint32_t clear_mask,
                                        bool has_op_none) {
  // With read-only depth the pass need not count as a writer, but that takes the NONE operations,
  // since STORE is a write even if nothing changed. Devices without them fall back to LOAD and
  // STORE.
  const bool untouched = shape.depth_read_only && has_op_none;
  const auto load = untouched ? VK_ATTACHMENT_LOAD_OP_NONE_EXT : VK_ATTACHMENT_LOAD_OP_LOAD;
  const auto store = untouched ? VK_ATTACHMENT_STORE_OP_NONE : VK_ATTACHMENT_STORE_OP_STORE;
  const VkImageLayout layout = shape.depth_read_only
                                   ? VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL
                                   : VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
  return {.format = shape.depth_format,
          .samples = static_cast<VkSampleCountFlagBits>(shape.samples),
          .loadOp = clear_mask & kClearDepth ? VK_ATTACHMENT_LOAD_OP_CLEAR : load,
          .storeOp = store,
          .stencilLoadOp = clear_mask & kClearStencil ? VK_ATTACHMENT_LOAD_OP_CLEAR : load,
          .stencilStoreOp = store,
          .initialLayout = layout,
          .finalLayout = layout};
}

// Callers put no barrier between two passes on one target, and Vulkan by itself does not order
// them. Compatible passes need equal dependencies, so these do not vary with what is cleared.
std::span<const VkSubpassDependency> Dependencies(bool color_input_attachments) {
  constexpr VkPipelineStageFlags kAttachmentStages = VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT |
                                                     VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT |
                                                     VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
  constexpr VkPipelineStageFlags kPixelStages = kAttachmentStages | kFeedbackStages;
  // The outer dependencies name only writes as their source: a read that comes first needs the
  // stages to be ordered, but has nothing to make visible.
  constexpr VkAccessFlags kWrites =
      VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
  constexpr VkAccessFlags kUses =
      kWrites | VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT;
  // Static because the returned span points at the array after the function has returned.
  static constexpr VkSubpassDependency kPlain[] = {
      {VK_SUBPASS_EXTERNAL, 0, kAttachmentStages, kAttachmentStages, kWrites, kUses}};
  // These passes also change the layout as they end, which the next barrier must wait for.
  static constexpr VkSubpassDependency kWithInputs[] = {
      {VK_SUBPASS_EXTERNAL, 0, kPixelStages, kPixelStages, kWrites, kUses | kFeedbackAccess},
      {0, 0, kFeedbackStages, kFeedbackStages, kFeedbackAccess, kFeedbackAccess,
       VK_DEPENDENCY_BY_REGION_BIT},
      {0, VK_SUBPASS_EXTERNAL, kPixelStages, kPixelStages, kWrites, kUses}};
  if (color_input_attachments) return kWithInputs;
  return kPlain;
}

}  // namespace

OwnedRenderPass CreateRenderPass(const DeviceContext& context, const RenderPassShape& shape,
                                 uint32_t clear_mask) {
  std::array<VkAttachmentDescription, kMaxRenderTargets + 1> attachments;
  std::array<VkAttachmentReference, kMaxRenderTargets + 1> references;
  // An attachment has one layout in a subpass, and only GENERAL serves reading and writing.
  const VkImageLayout color_layout = shape.color_input_attachments
                                         ? VK_IMAGE_LAYOUT_GENERAL
                                         : VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
  uint32_t count = 0;
  for (; count < shape.color_count; ++count) {
    // Colour bits follow attachment numbers, but depth has the fixed bit kClearDepth, not the bit
    // of its own index. With two colours, mask 0b10 clears attachment 1, and depth is attachment
    // 2.
    attachments[count] = ColorAttachment(shape, count, clear_mask & (1u << count));
    references[count] = {count, color_layout};
  }
  // The same references serve as outputs and inputs, so input i is colour attachment i. The counts
  // are taken before depth is added, which keeps depth out of both.
  VkSubpassDescription subpass = {.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS,
                                  .inputAttachmentCount = shape.color_input_attachments ? count : 0,
                                  .pInputAttachments = references.data(),
                                  .colorAttachmentCount = count,
                                  .pColorAttachments = references.data()};
  if (shape.has_depth()) {
    attachments[count] = DepthAttachment(shape, clear_mask, context.load_store_op_none);
    references[count] = {count, attachments[count].initialLayout};
    // The increment comes last, after the index has been used for the description and the
    // reference: two colours and depth give index 2 and a final count of 3.
    subpass.pDepthStencilAttachment = &references[count++];
  }
  const std::span dependencies = Dependencies(shape.color_input_attachments);
  const VkRenderPassCreateInfo info = {.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO,
                                       .attachmentCount = count,
                                       .pAttachments = attachments.data(),
                                       .subpassCount = 1,
                                       .pSubpasses = &subpass,
                                       .dependencyCount = CountOf(dependencies),
                                       .pDependencies = dependencies.data()};
  return OwnedRenderPass::Create(context.vk, vkCreateRenderPass, info, "vkCreateRenderPass");
}

}  // namespace rhi
