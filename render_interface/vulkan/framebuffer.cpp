/*
 * Builds a Vulkan framebuffer and the render passes that go with it. Create sends the colour
 * attachments and then the depth attachment through Attach, which collects their image views and
 * records formats, sample count and size in shape_ and extent_. The loading pass is made from that
 * shape, and the framebuffer from the pass and the views. Passes that clear are made later, on
 * request, from the same shape, so the shape must not change after construction.
 */
#include "render_interface/vulkan/framebuffer.h"

#include "render_interface/switches.h"
#include "render_interface/vulkan/translate.h"

namespace rhi {

// The view when there is one, else the whole texture.
struct VulkanFramebuffer::Attachment {
  // A view that is named but unusable does not fall back to the whole texture. The texture pointer
  // stays null, and Attach turns that into a failure.
  Attachment(const RenderTexture* whole, const RenderTextureView* part) {
    if (const auto* given = Usable<const VulkanTextureView>(part)) {
      texture = &given->texture();
      view = given->vk();
      desc = given->desc();
    } else if (part == nullptr && IsValid(whole)) {
      texture = static_cast<const VulkanTexture*>(whole);
      view = texture->whole_view();
      desc = texture->WholeViewDesc();
    }
  }

  const VulkanTexture* texture = nullptr;  // Null when what was named is invalid.
  VkImageView view = VK_NULL_HANDLE;
  RenderTextureViewDesc desc;
};

VulkanFramebuffer::VulkanFramebuffer(const DeviceContext& context,
                                     const RenderFramebufferDesc& desc)
    : context_(context),
      shape_{.color_input_attachments = g_colorInputAttachments,
             .color_load_dont_care = desc.colorLoadDontCare,
             .depth_read_only = desc.depthAttachmentReadOnly} {
  setValid(Create(desc));
}

bool VulkanFramebuffer::Create(const RenderFramebufferDesc& desc) {
  if (desc.colorAttachmentCount > kMaxRenderTargets) {
    return Refuse("framebuffer", "too many render targets");
  }
  // Vulkan matches views to the pass's attachments by index, so order counts: with two colours and
  // depth, the colours are 0 and 1 and depth is 2.
  std::vector<VkImageView> views;
  for (uint32_t i = 0; i < desc.colorAttachmentCount; ++i) {
    const Attachment color(desc.colorAttachments ? desc.colorAttachments[i] : nullptr,
                           desc.colorAttachmentViews ? desc.colorAttachmentViews[i] : nullptr);
    if (!Attach(color, /*depth=*/false, views)) return false;
  }
  if ((desc.depthAttachment != nullptr || desc.depthAttachmentView != nullptr) &&
      !Attach({desc.depthAttachment, desc.depthAttachmentView}, /*depth=*/true, views)) {
    return false;
  }
  if (views.empty()) return Refuse("framebuffer", "it has no attachment");

  pass_ = CreateRenderPass(context_, shape_);
  if (!pass_) return false;
  const VkFramebufferCreateInfo info = {.sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO,
                                        .renderPass = pass(),
                                        .attachmentCount = CountOf(views),
                                        .pAttachments = views.data(),
                                        .width = extent_.width,
                                        .height = extent_.height,
                                        .layers = 1};
  framebuffer_ =
      decltype(framebuffer_)::Create(context_.vk, vkCreateFramebuffer, info, "vkCreateFramebuffer");
  return static_cast<bool>(framebuffer_);
}

bool VulkanFramebuffer::Attach(const Attachment& attachment, bool depth,
                               std::vector<VkImageView>& views) {
  if (attachment.texture == nullptr) return false;
  const RenderTextureDesc& texture = attachment.texture->desc();
  const VkExtent3D extent = attachment.texture->Extent(attachment.desc.mipSlice);
  // The first attachment fixes the size and sample count. Later ones may be larger but not
  // smaller: after 1280x720, a 1280x768 texture is accepted and a 1024x768 one refused.
  if (views.empty()) {
    extent_ = {extent.width, extent.height};
    shape_.samples = texture.multisampling.sampleCount;
  }
  if (extent.width < extent_.width || extent.height < extent_.height ||
      texture.multisampling.sampleCount != shape_.samples) {
    return Refuse("framebuffer", "its attachments differ in size or sample count");
  }
  const VkFormat format = toVk(texture.format);
  (depth ? shape_.depth_format : shape_.color_formats[shape_.color_count++]) = format;
  views.push_back(attachment.view);
  // The replacement view is kept in a member because it must live as long as the framebuffer that
  // refers to it.
  if (depth && shape_.has_stencil()) {
    // A view made for sampling has only one of the two aspects.
    depth_stencil_view_ = attachment.texture->CreateView(attachment.desc, /*for_framebuffer=*/true);
    views.back() = depth_stencil_view_.get();
  }
  return views.back() != VK_NULL_HANDLE;
}

// Render passes that differ only in load and store operations or layouts are compatible in Vulkan,
// so the framebuffer made with pass() also works with these. Asking for mask 1, then 3, then 1
// makes two passes. The lock covers creation too, so two threads cannot both make the same one. A
// failed creation leaves an empty entry, and the next call tries again.
VkRenderPass VulkanFramebuffer::clearPass(uint32_t mask) const {
  const std::lock_guard lock(clear_passes_mutex_);
  OwnedRenderPass& pass = clear_passes_[mask];
  if (!pass) pass = CreateRenderPass(context_, shape_, mask);
  return pass.get();
}

}  // namespace rhi
