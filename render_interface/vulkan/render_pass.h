#pragma once

#include <array>

#include "render_interface/vulkan/common.h"

namespace rhi {

using OwnedRenderPass = Owned<VkRenderPass, vkDestroyRenderPass>;

// A clear mask has bit i for colour attachment i, and these two.
inline constexpr uint32_t kClearDepth = 1u << kMaxRenderTargets;
inline constexpr uint32_t kClearStencil = kClearDepth << 1;

// Both sides of the one barrier that a pass with colour input attachments allows inside itself.
inline constexpr VkPipelineStageFlags kFeedbackStages =
    VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT | VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
inline constexpr VkAccessFlags kFeedbackAccess =
    VK_ACCESS_INPUT_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;

// Describes a pass of one subpass. Pipelines and framebuffers both make theirs from this, so equal
// formats and sample counts are enough for them to be compatible.
struct RenderPassShape {
  std::array<VkFormat, kMaxRenderTargets> color_formats = {};
  uint32_t color_count = 0;
  VkFormat depth_format = VK_FORMAT_UNDEFINED;
  RenderSampleCounts samples = 1;
  bool color_input_attachments = false;
  bool color_load_dont_care = false;
  bool depth_read_only = false;

  bool has_depth() const { return depth_format != VK_FORMAT_UNDEFINED; }
  bool has_stencil() const { return depth_format == VK_FORMAT_D32_SFLOAT_S8_UINT; }
};

// The attachments in `clear_mask` are cleared as the pass begins. Empty on failure.
OwnedRenderPass CreateRenderPass(const DeviceContext& context, const RenderPassShape& shape,
                                 uint32_t clear_mask = 0);

}  // namespace rhi
