// Records copies and resolves. The caller has closed the render pass; textures are taken in the
// layout of their last barrier.
#pragma once

#include "render_interface/vulkan/texture.h"

namespace rhi {

// Nothing happens when an end is invalid or names a level that its texture lacks.
void RecordRegionCopy(VkCommandBuffer commands, const RenderTextureCopyLocation& destination,
                      const RenderTextureCopyLocation& source, VkOffset3D destination_offset,
                      const RenderBox* source_box);

void RecordTextureCopy(VkCommandBuffer commands, const VulkanTexture& destination,
                       const VulkanTexture& source);

void RecordResolve(VkCommandBuffer commands, const VulkanTexture& destination,
                   VkOffset3D destination_offset, const VulkanTexture& source,
                   const RenderRect* source_rect);

}  // namespace rhi
