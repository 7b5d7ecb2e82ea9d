#pragma once

#include <mutex>
#include <unordered_map>

#include "render_interface/vulkan/render_pass.h"
#include "render_interface/vulkan/texture.h"

namespace rhi {

class VulkanFramebuffer final : public RenderFramebuffer {
 public:
  VulkanFramebuffer(const DeviceContext& context, const RenderFramebufferDesc& desc);

  uint32_t getWidth() const override { return extent_.width; }
  uint32_t getHeight() const override { return extent_.height; }

  VkFramebuffer vk() const { return framebuffer_.get(); }
  VkExtent2D extent() const { return extent_; }
  const RenderPassShape& shape() const { return shape_; }
  // The pass that loads every attachment.
  VkRenderPass pass() const { return pass_.get(); }
  // The pass that clears the attachments in `mask` instead; null when it cannot be made. Any
  // thread.
  VkRenderPass clearPass(uint32_t mask) const;

 private:
  struct Attachment;

  bool Create(const RenderFramebufferDesc& desc);
  bool Attach(const Attachment& attachment, bool depth, std::vector<VkImageView>& views);

  const DeviceContext& context_;
  RenderPassShape shape_;
  VkExtent2D extent_ = {};
  OwnedImageView depth_stencil_view_;
  OwnedRenderPass pass_;
  mutable std::mutex clear_passes_mutex_;
  mutable std::unordered_map<uint32_t, OwnedRenderPass> clear_passes_;
  Owned<VkFramebuffer, vkDestroyFramebuffer> framebuffer_;
};

}  // namespace rhi
