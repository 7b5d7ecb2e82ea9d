/*
 * Records copies between buffers and textures, and resolves, into a command buffer that the caller
 * has open. For a region copy, each location is first resolved to a texture or a buffer, and that
 * pair selects the Vulkan command. Where a location does not resolve, or nothing is left to copy,
 * no command is recorded. Image layouts are taken from the textures as they stand, so the barriers
 * that set them must be recorded before these calls.
 */
#include "render_interface/vulkan/copies.h"

#include <algorithm>

#include "render_interface/vulkan/buffer.h"
#include "render_interface/vulkan/translate.h"

namespace rhi {
namespace {

struct Region {
  VkOffset3D offset;
  VkExtent3D extent;
};

// Null also when the level or array layer is out of range: a texture with 4 levels accepts levels
// 0 to 3. A location never yields both a texture and a buffer, because this and BufferOf() ask for
// different types.
const VulkanTexture* TextureOf(const RenderTextureCopyLocation& location) {
  const auto* texture = Usable<const VulkanTexture>(location.texture);
  const bool exists = location.type == RenderTextureCopyType::SUBRESOURCE && texture != nullptr &&
                      location.mipLevel < texture->desc().mipLevels &&
                      location.arrayIndex < texture->desc().arraySize;
  return exists ? texture : nullptr;
}

const VulkanBuffer* BufferOf(const RenderTextureCopyLocation& location) {
  if (location.type != RenderTextureCopyType::PLACED_FOOTPRINT) return nullptr;
  return Usable<const VulkanBuffer>(location.buffer);
}

VkImageSubresourceLayers Layer(VkImageAspectFlags aspects, const RenderTextureCopyLocation& at) {
  return {aspects, at.mipLevel, at.arrayIndex, 1};
}

// Without a box the region is the whole level. The far edges are exclusive, so left 8 and right 24
// give a width of 16, and equal edges give an extent of 0, which the caller drops.
Region SourceRegion(const VulkanTexture& texture, uint32_t level, const RenderBox* box) {
  if (box == nullptr) return {{}, texture.Extent(level)};
  return {
      {box->left, box->top, box->front},
      {static_cast<uint32_t>(box->right - box->left), static_cast<uint32_t>(box->bottom - box->top),
       static_cast<uint32_t>(box->back - box->front)}};
}

// The buffer's half of a copy. Rows and slices hold whole blocks.
VkBufferImageCopy FootprintCopy(const RenderTextureCopyLocation& footprint,
                                const VulkanTexture& texture, const RenderTextureCopyLocation& at) {
  // Vulkan measures row length and image height in texels, but wants multiples of the block size.
  // With blocks of 4, a row of 10 texels becomes (10 + 3) / 4 * 4 = 12. The block width serves for
  // the height as well, so blocks are taken to be square.
  const uint32_t block = RenderFormatBlockWidth(texture.desc().format);
  const auto whole_blocks = [block](uint32_t texels) {
    return (texels + block - 1) / block * block;
  };
  // The image offset and extent stay zero here, for the caller to fill in. Only the main aspect is
  // named, because Vulkan lets a buffer copy touch a single aspect.
  return {.bufferOffset = footprint.placedOffset,
          .bufferRowLength = whole_blocks(footprint.rowWidth),
          .bufferImageHeight = whole_blocks(footprint.height),
          .imageSubresource = Layer(texture.MainAspect(), at)};
}

uint64_t OffsetInFootprint(const VkBufferImageCopy& copy, RenderFormat format, VkOffset3D at) {
  // Only depth is copied of a depth-stencil texture.
  const uint64_t bytes = RenderFormatSize(
      format == RenderFormat::D32_FLOAT_S8_UINT ? RenderFormat::D32_FLOAT : format);
  const uint64_t block = RenderFormatBlockWidth(format);
  // Counts rows of blocks, slices included. With a row length of 16, an image height of 8, blocks
  // of 4 texels and 8 bytes, the offset (4, 4, 1) is in row 8 / 4 * 1 + 4 / 4 = 3, and the result
  // is (3 * 4 + 1) * 8 = 104 bytes. The arithmetic is 64-bit so that large footprints do not
  // overflow.
  const uint64_t row = uint64_t{copy.bufferImageHeight} / block * at.z + at.y / block;
  return (row * (copy.bufferRowLength / block) + at.x / block) * bytes;
}

// A footprint of whole blocks may reach past the edge of a small level; the copy must not.
VkExtent3D ClipToLevel(VkExtent3D extent, VkOffset3D offset, VkExtent3D level) {
  // For a 4-texel block written to a level 2 texels wide, this gives min(4, 2 - 0) = 2. A start at
  // or past the end gives 0, where the unsigned subtraction would otherwise wrap to a huge length.
  const auto clip = [](uint32_t length, uint32_t start, uint32_t end) {
    return start < end ? std::min(length, end - start) : 0;
  };
  return {clip(extent.width, offset.x, level.width), clip(extent.height, offset.y, level.height),
          clip(extent.depth, offset.z, level.depth)};
}

// One zero dimension is enough. Vulkan does not accept copies or resolves with a zero extent, so
// callers return before recording one.
bool IsEmpty(VkExtent3D extent) {
  return std::min({extent.width, extent.height, extent.depth}) == 0;
}

}  // namespace

void RecordRegionCopy(VkCommandBuffer commands, const RenderTextureCopyLocation& destination,
                      const RenderTextureCopyLocation& source, VkOffset3D destination_offset,
                      const RenderBox* source_box) {
  const VulkanTexture* to = TextureOf(destination);
  const VulkanTexture* from = TextureOf(source);
  // Upload from a buffer. It is tried first, so past this block the source has to be a texture,
  // and a copy from buffer to buffer ends at the null check on `from`.
  if (const VulkanBuffer* buffer = BufferOf(source); buffer != nullptr && to != nullptr) {
    VkBufferImageCopy copy = FootprintCopy(source, *to, destination);
    copy.imageOffset = destination_offset;
    copy.imageExtent = ClipToLevel({source.width, source.height, source.depth}, destination_offset,
                                   to->Extent(destination.mipLevel));
    if (IsEmpty(copy.imageExtent)) return;
    vkCmdCopyBufferToImage(commands, buffer->vk(), to->vk(), to->layout(), 1, &copy);
    return;
  }
  if (from == nullptr) return;
  const Region region = SourceRegion(*from, source.mipLevel, source_box);
  if (IsEmpty(region.extent)) return;
  if (const VulkanBuffer* buffer = BufferOf(destination)) {
    VkBufferImageCopy copy = FootprintCopy(destination, *from, source);
    // VkBufferImageCopy has no texel position for its buffer side, so the destination offset is
    // turned into bytes and added to where the footprint starts.
    copy.bufferOffset += OffsetInFootprint(copy, from->desc().format, destination_offset);
    copy.imageOffset = region.offset;
    copy.imageExtent = region.extent;
    vkCmdCopyImageToBuffer(commands, from->vk(), from->layout(), buffer->vk(), 1, &copy);
  } else if (to != nullptr) {
    // Between two images all aspects can go in one region, so stencil is copied along with depth
    // here, unlike in the buffer copies.
    const VkImageCopy copy = {Layer(from->AllAspects(), source), region.offset,
                              Layer(to->AllAspects(), destination), destination_offset,
                              region.extent};
    vkCmdCopyImage(commands, from->vk(), from->layout(), to->vk(), to->layout(), 1, &copy);
  }
}

void RecordTextureCopy(VkCommandBuffer commands, const VulkanTexture& destination,
                       const VulkanTexture& source) {
  auto& copies = Scratch<VkImageCopy>();
  // Only levels that both textures have are copied: 5 levels against 3 give three regions, all
  // recorded by one command.
  const uint32_t levels = std::min(destination.desc().mipLevels, source.desc().mipLevels);
  for (uint32_t level = 0; level < levels; ++level) {
    copies.push_back({.srcSubresource = {source.AllAspects(), level, 0, 1},
                      .dstSubresource = {destination.AllAspects(), level, 0, 1},
                      .extent = destination.Extent(level)});
  }
  vkCmdCopyImage(commands, source.vk(), source.layout(), destination.vk(), destination.layout(),
                 CountOf(copies), copies.data());
}

// A multisampled texture has one level, so there is one region.
void RecordResolve(VkCommandBuffer commands, const VulkanTexture& destination,
                   VkOffset3D destination_offset, const VulkanTexture& source,
                   const RenderRect* source_rect) {
  // Without a rectangle the resolve covers the destination's whole level 0, reading from the
  // source's origin.
  VkImageResolve resolve = {.srcSubresource = {source.MainAspect(), 0, 0, 1},
                            .dstSubresource = {destination.MainAspect(), 0, 0, 1},
                            .dstOffset = destination_offset,
                            .extent = destination.Extent(0)};
  if (source_rect != nullptr) {
    const VkRect2D rect = toVk(*source_rect);
    resolve.srcOffset = {rect.offset.x, rect.offset.y, 0};
    // The rectangle sets width and height only; the depth stays that of the destination.
    resolve.extent = {rect.extent.width, rect.extent.height, resolve.extent.depth};
  }
  if (IsEmpty(resolve.extent)) return;
  vkCmdResolveImage(commands, source.vk(), source.layout(), destination.vk(), destination.layout(),
                    1, &resolve);
}

}  // namespace rhi
