#pragma once

#include "render_interface/vulkan/barrier_state.h"
#include "render_interface/vulkan/common.h"

namespace rhi {

using OwnedImageView = Owned<VkImageView, vkDestroyImageView>;

class VulkanTexture final : public RenderTexture {
 public:
  VulkanTexture(const DeviceContext& context, const RenderTextureDesc& desc,
                VmaPool pool = nullptr);
  // Wraps an image that a swap chain owns.
  VulkanTexture(const DeviceContext& context, const RenderTextureDesc& desc, VkImage image);
  ~VulkanTexture() override;

  std::unique_ptr<RenderTextureView> createTextureView(
      const RenderTextureViewDesc& desc) const override;
  void setName(const std::string&) override {}

  VkImage vk() const { return vk_; }
  VkImageView whole_view() const { return whole_view_.get(); }
  const RenderTextureDesc& desc() const { return desc_; }
  VkImageLayout layout() const { return barrier_state_.Load().layout; }
  BarrierState& barrier_state() { return barrier_state_; }
  VkExtent3D Extent(uint32_t level) const;
  VkImageAspectFlags AllAspects() const;
  // The one aspect that is sampled and copied to buffers: depth or colour.
  VkImageAspectFlags MainAspect() const;
  RenderTextureViewDesc WholeViewDesc() const;
  // Empty on failure. A view for a framebuffer has all aspects.
  OwnedImageView CreateView(const RenderTextureViewDesc& view, bool for_framebuffer = false) const;

  // The barrier that moves the whole image from one layout to another.
  VkImageMemoryBarrier Transition(VkImageLayout from, VkImageLayout to) const;
  // Notes the RenderBarrierStages that the image's last use ends in, outside any list.
  void NoteStages(uint32_t stages) { barrier_state_.Exchange({layout(), stages}); }

 private:
  bool CreateImage(VmaPool pool);
  bool CreateWholeView();

  const DeviceContext& context_;
  RenderTextureDesc desc_;
  VkImage vk_ = VK_NULL_HANDLE;
  VmaAllocation allocation_ = nullptr;  // Null when the image is not ours.
  OwnedImageView whole_view_;
  BarrierState barrier_state_;
};

class VulkanTextureView final : public RenderTextureView {
 public:
  VulkanTextureView(const VulkanTexture& texture, const RenderTextureViewDesc& desc);

  VkImageView vk() const { return view_.get(); }
  const VulkanTexture& texture() const { return texture_; }
  const RenderTextureViewDesc& desc() const { return desc_; }

 private:
  const VulkanTexture& texture_;
  RenderTextureViewDesc desc_;
  OwnedImageView view_;
};

// Barriers do not tell kinds of access apart.
inline constexpr VkAccessFlags kAnyAccess = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;

}  // namespace rhi
