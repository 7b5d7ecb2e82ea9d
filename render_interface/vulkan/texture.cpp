/*
 * Makes images and the views that shaders and framebuffers reach them through. One constructor
 * checks the shape and the adapter's limits and then allocates through VMA; the other wraps an
 * image owned elsewhere, and a null allocation_ later tells the destructor to leave that image
 * alone. Both end by making a view of the whole image, without which the texture is invalid. A
 * view object holds only a reference to its texture, which must outlive it.
 */
#include "render_interface/vulkan/texture.h"

#include <vk_mem_alloc.h>

#include <algorithm>
#include <bit>

#include "render_interface/switches.h"
#include "render_interface/vulkan/translate.h"

namespace rhi {
namespace {

constexpr uint32_t kCubeFaces = 6;

bool HasSoundShape(const RenderTextureDesc& desc) {
  // A mip chain halves the longest edge down to 1, so it has at most bit_width(edge) levels: 9 for
  // an edge of 256, and 9 for 300 too. A zero size or count is refused as well.
  const uint32_t longest_edge = std::max({desc.width, desc.height, desc.depth});
  if (std::min({desc.width, desc.height, desc.depth, desc.mipLevels, desc.arraySize}) == 0 ||
      desc.mipLevels > static_cast<uint32_t>(std::bit_width(longest_edge))) {
    return false;
  }
  const bool cube = desc.flags & RenderTextureFlags::CUBE;
  switch (desc.dimension) {
    case RenderTextureDimension::TEXTURE_1D:
      return !cube && desc.height == 1 && desc.depth == 1;
    case RenderTextureDimension::TEXTURE_2D:
      // A cube is made of six square layers, so a cube texture needs equal edges and at least that
      // many layers.
      return desc.depth == 1 &&
             (!cube || (desc.width == desc.height && desc.arraySize >= kCubeFaces));
    case RenderTextureDimension::TEXTURE_3D:
      return !cube && desc.arraySize == 1;
    // ImageInfo casts the dimension minus one straight to VkImageType, so other values must stop
    // here.
    default:
      return false;
  }
}

VkImageCreateInfo ImageInfo(const RenderTextureDesc& desc) {
  VkImageCreateInfo info = {
      .sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO,
      .imageType = static_cast<VkImageType>(static_cast<uint32_t>(desc.dimension) - 1),
      .format = toVk(desc.format),
      .extent = {desc.width, desc.height, desc.depth},
      .mipLevels = desc.mipLevels,
      .arrayLayers = desc.arraySize,
      .samples = static_cast<VkSampleCountFlagBits>(desc.multisampling.sampleCount),
      .tiling = desc.textureArrangement == RenderTextureArrangement::ROW_MAJOR
                    ? VK_IMAGE_TILING_LINEAR
                    : VK_IMAGE_TILING_OPTIMAL,
      .usage = ImageUsage(desc.flags, g_colorInputAttachments)};
  // Vulkan makes cube views only of images created with this flag.
  if (desc.flags & RenderTextureFlags::CUBE) info.flags |= VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT;
  // Custom sample locations on a depth image have to be announced when it is created.
  if ((desc.flags & RenderTextureFlags::DEPTH_TARGET) &&
      desc.multisampling.sampleLocationsEnabled) {
    info.flags |= VK_IMAGE_CREATE_SAMPLE_LOCATIONS_COMPATIBLE_DEPTH_BIT_EXT;
  }
  return info;
}

bool IsSupported(VkPhysicalDevice adapter, const VkImageCreateInfo& info) {
  // Limits depend on the whole combination of format, type, tiling, usage and flags, so the driver
  // is asked about exactly the image to be created.
  VkImageFormatProperties limits;
  if (info.format == VK_FORMAT_UNDEFINED ||
      vkGetPhysicalDeviceImageFormatProperties(adapter, info.format, info.imageType, info.tiling,
                                               info.usage, info.flags, &limits) != VK_SUCCESS) {
    return Refuse("texture", "unsupported format");
  }
  if (info.extent.width > limits.maxExtent.width || info.extent.height > limits.maxExtent.height ||
      info.extent.depth > limits.maxExtent.depth || info.mipLevels > limits.maxMipLevels ||
      info.arrayLayers > limits.maxArrayLayers) {
    return Refuse("texture", "unsupported size");
  }
  // Each bit of sampleCounts has the value of its count, so 4 samples test the bit worth 4. A
  // count of 3 would match the bits for 1 and 2, hence the single-bit test, which turns 0 away
  // too. Vulkan allows a multisampled image only one mip level.
  const uint32_t samples = info.samples;
  if (!std::has_single_bit(samples) || !(limits.sampleCounts & samples) ||
      (samples > 1 && info.mipLevels > 1)) {
    return Refuse("texture", "unsupported sample count");
  }
  return true;
}

std::optional<VkImageViewType> ViewType(RenderTextureViewDimension dimension, uint32_t layers) {
  switch (dimension) {
    case RenderTextureViewDimension::TEXTURE_1D:
      return layers > 1 ? VK_IMAGE_VIEW_TYPE_1D_ARRAY : VK_IMAGE_VIEW_TYPE_1D;
    case RenderTextureViewDimension::TEXTURE_2D:
      return layers > 1 ? VK_IMAGE_VIEW_TYPE_2D_ARRAY : VK_IMAGE_VIEW_TYPE_2D;
    case RenderTextureViewDimension::TEXTURE_3D:
      return VK_IMAGE_VIEW_TYPE_3D;
    case RenderTextureViewDimension::TEXTURE_CUBE:
      // Six layers make one cube, and twelve make an array of two.
      return layers > kCubeFaces ? VK_IMAGE_VIEW_TYPE_CUBE_ARRAY : VK_IMAGE_VIEW_TYPE_CUBE;
    default:
      return std::nullopt;
  }
}

}  // namespace

VulkanTexture::VulkanTexture(const DeviceContext& context, const RenderTextureDesc& desc,
                             VmaPool pool)
    : context_(context), desc_(desc) {
  setValid(CreateImage(pool) && CreateWholeView());
}

VulkanTexture::VulkanTexture(const DeviceContext& context, const RenderTextureDesc& desc,
                             VkImage image)
    : context_(context), desc_(desc), vk_(image) {
  // allocation_ stays null on this path, so the destructor drops only the view.
  setValid(CreateWholeView());
}

VulkanTexture::~VulkanTexture() {
  // The view goes first, as it must not outlast its image. A failed creation leaves allocation_
  // null, and then there is no image to destroy.
  whole_view_ = {};
  if (allocation_ != nullptr) vmaDestroyImage(context_.allocator, vk_, allocation_);
}

bool VulkanTexture::CreateImage(VmaPool pool) {
  // The shape is checked before ImageInfo, whose casts rely on it, and the limits before VMA is
  // asked for memory.
  if (!HasSoundShape(desc_)) return Refuse("texture", "unsupported size");
  const VkImageCreateInfo info = ImageInfo(desc_);
  if (!IsSupported(context_.adapter, info)) return false;
  // Device-local memory is only preferred, so VMA may fall back to another kind instead of
  // failing.
  VmaAllocationCreateInfo allocation = {.preferredFlags = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT,
                                        .pool = pool};
  // A committed texture gets a memory block of its own rather than a part of a shared one.
  if (desc_.committed) allocation.flags = VMA_ALLOCATION_CREATE_DEDICATED_MEMORY_BIT;
  return Succeeded(
      vmaCreateImage(context_.allocator, &info, &allocation, &vk_, &allocation_, nullptr),
      "vmaCreateImage");
}

bool VulkanTexture::CreateWholeView() {
  whole_view_ = CreateView(WholeViewDesc());
  return static_cast<bool>(whole_view_);
}

std::unique_ptr<RenderTextureView> VulkanTexture::createTextureView(
    const RenderTextureViewDesc& desc) const {
  return std::make_unique<VulkanTextureView>(*this, desc);
}

VkExtent3D VulkanTexture::Extent(uint32_t level) const {
  // Each level halves the edges, rounding down but never below 1: at level 1 a 5 x 1 image is 2 x
  // 1.
  const auto at_level = [level](uint32_t edge) { return std::max(1u, edge >> level); };
  return {at_level(desc_.width), at_level(desc_.height), at_level(desc_.depth)};
}

VkImageAspectFlags VulkanTexture::AllAspects() const {
  // Transitions and framebuffer views use this, since Vulkan by default wants a barrier on a
  // depth-stencil image to name both aspects.
  if (desc_.format != RenderFormat::D32_FLOAT_S8_UINT) return MainAspect();
  return VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT;
}

VkImageAspectFlags VulkanTexture::MainAspect() const {
  return RenderFormatIsDepth(desc_.format) ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT;
}

RenderTextureViewDesc VulkanTexture::WholeViewDesc() const {
  // The cast needs both dimension enumerations to share their values. Levels and layers keep the
  // record's defaults, which CreateView cuts to what the texture has.
  return {.format = desc_.format,
          .dimension = static_cast<RenderTextureViewDimension>(desc_.dimension)};
}

OwnedImageView VulkanTexture::CreateView(const RenderTextureViewDesc& view,
                                         bool for_framebuffer) const {
  if (vk_ == VK_NULL_HANDLE) return {};
  // Asking for R8_UINT on a D32_FLOAT_S8_UINT texture selects its stencil part. The view must keep
  // the image's own format, so only the aspect, set further down, makes it a stencil view.
  const bool stencil =
      view.format == RenderFormat::R8_UINT && desc_.format == RenderFormat::D32_FLOAT_S8_UINT;
  const VkFormat format =
      toVk(stencil || view.format == RenderFormat::UNKNOWN ? desc_.format : view.format);
  // Counts are cut to what remains: from mipSlice 2 of 5 levels, at most 3. A slice past the end
  // makes the unsigned subtraction wrap, so the test below must refuse it before the range is
  // used.
  VkImageSubresourceRange range = {
      .aspectMask = for_framebuffer ? AllAspects() : MainAspect(),
      .baseMipLevel = view.mipSlice,
      .levelCount = std::min(view.mipLevels, desc_.mipLevels - view.mipSlice),
      .baseArrayLayer = view.arrayIndex,
      .layerCount = std::min(view.arraySize, desc_.arraySize - view.arrayIndex)};
  if (stencil) range.aspectMask = VK_IMAGE_ASPECT_STENCIL_BIT;
  // Chosen from the cut layer count, so a request for many layers of a one-layer texture gives a
  // plain view, not an array.
  const std::optional<VkImageViewType> type = ViewType(view.dimension, range.layerCount);
  if (!type || format == VK_FORMAT_UNDEFINED || view.mipSlice >= desc_.mipLevels ||
      view.arrayIndex >= desc_.arraySize || range.levelCount == 0 || range.layerCount == 0) {
    Refuse("texture view", "it does not fit its texture");
    return {};
  }
  const VkImageViewCreateInfo info = {.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO,
                                      .image = vk_,
                                      .viewType = *type,
                                      .format = format,
                                      .components = toVk(view.componentMapping),
                                      .subresourceRange = range};
  return OwnedImageView::Create(context_.vk, vkCreateImageView, info, "vkCreateImageView");
}

// Only fills in the record; the caller has to put it into a command buffer. The ignored queue
// families mean that no ownership moves between queues.
VkImageMemoryBarrier VulkanTexture::Transition(VkImageLayout from, VkImageLayout to) const {
  return {.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER,
          .srcAccessMask = kAnyAccess,
          .dstAccessMask = kAnyAccess,
          .oldLayout = from,
          .newLayout = to,
          .srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED,
          .dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED,
          .image = vk_,
          .subresourceRange = {AllAspects(), 0, desc_.mipLevels, 0, desc_.arraySize}};
}

VulkanTextureView::VulkanTextureView(const VulkanTexture& texture,
                                     const RenderTextureViewDesc& desc)
    : texture_(texture), desc_(desc) {
  // An invalid texture leaves view_ empty, which makes this object invalid too. The view has the
  // main aspect only, or stencil when asked for by format.
  if (texture.isValid()) view_ = texture.CreateView(desc);
  setValid(static_cast<bool>(view_));
}

}  // namespace rhi
