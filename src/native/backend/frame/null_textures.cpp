/*
 * Builds three tiny textures and points the reserved descriptors at them. Create() makes the
 * objects and writes the descriptors, but records no GPU work; Fill() later records the copies
 * that give the texels their value and the barriers that bring the textures into the layout which
 * the descriptors already name. Both walk the entries in step with kShapes.
 */
#include "native/backend/frame/null_textures.h"

namespace sarn::native {
namespace {

constexpr auto kFormat = rhi::RenderFormat::R8_UNORM;

// What differs between the null textures; size, mip count and format are the same for all.
struct Shape {
  rhi::RenderTextureDimension dimension;
  rhi::RenderTextureViewDimension view_dimension;
  uint32_t layers;
  uint32_t flags;
};

// By descriptor index.
constexpr Shape kShapes[] = {
    {rhi::RenderTextureDimension::TEXTURE_2D, rhi::RenderTextureViewDimension::TEXTURE_2D, 1, 0},
    {rhi::RenderTextureDimension::TEXTURE_3D, rhi::RenderTextureViewDimension::TEXTURE_3D, 1, 0},
    {rhi::RenderTextureDimension::TEXTURE_2D, rhi::RenderTextureViewDimension::TEXTURE_CUBE, 6,
     rhi::RenderTextureFlags::CUBE},
};

}  // namespace

bool NullTextures::Create(rhi::RenderDevice& device, rhi::RenderDescriptorSet& texture_set) {
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Shape& shape = kShapes[i];
    Entry& entry = entries_[i];
    entry.texture = device.createTexture({.dimension = shape.dimension,
                                          .arraySize = shape.layers,
                                          .format = kFormat,
                                          .flags = shape.flags});
    if (!rhi::IsValid(entry.texture.get())) return false;
    entry.view = entry.texture->createTextureView({kFormat, shape.view_dimension});
    if (!rhi::IsValid(entry.view.get())) return false;
  }
  // Reached only when all three textures exist, so a failure leaves the array unwritten. Index 3
  // has no entry of its own and takes entry 0.
  for (uint32_t index = 0; index < kReservedDescriptors; ++index) {
    const Entry& entry = entries_[index == kOverflowDescriptor ? kNull2dDescriptor : index];
    texture_set.setTexture(index, entry.texture.get(), rhi::RenderTextureLayout::SHADER_READ,
                           entry.view.get());
  }
  return true;
}

void NullTextures::Fill(rhi::RenderCommandList& list, const rhi::RenderBuffer& zeros) const {
  using Location = rhi::RenderTextureCopyLocation;
  for (size_t i = 0; i < entries_.size(); ++i) {
    rhi::RenderTexture* texture = entries_[i].texture.get();
    list.barrier(rhi::RenderBarrierStages::COPY, texture, rhi::RenderTextureLayout::COPY_DEST);
    // A copy reaches one layer, so the cube needs six. All of them read the same single texel at
    // the start of the buffer, which in this format is one byte.
    for (uint32_t layer = 0; layer < kShapes[i].layers; ++layer) {
      list.copyTextureRegion(Location::Subresource(texture, 0, layer),
                             Location::PlacedFootprint(&zeros, kFormat, 1, 1, 1, 1));
    }
    // Ends in the layout given to setTexture(), for graphics and compute shaders alike.
    list.barrier(rhi::RenderBarrierStages::GRAPHICS | rhi::RenderBarrierStages::COMPUTE, texture,
                 rhi::RenderTextureLayout::SHADER_READ);
  }
}

}  // namespace sarn::native
