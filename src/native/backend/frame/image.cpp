/*
 * Creates host images with their views and bindless descriptors, and dismantles them through a
 * RetireList. Create() makes the texture and has CreateView() enter a view of it in the shared
 * texture set; Retire() hands the pieces over and leaves the object empty for reuse.
 * AddressedBuffer grows by the same pattern of retiring the old object before replacing it.
 */
#include "native/backend/frame/image.h"

#include <utility>

namespace sarn::native {

void BindlessView::Retire(RetireList& retired) {
  retired.Retire(std::move(view));
  retired.RetireDescriptor(std::exchange(descriptor, kNull2dDescriptor));
}

void Image::Retire(RetireList& retired) {
  sampled.Retire(retired);
  retired.Retire(std::move(texture));
  *this = {};
}

Image ImageFactory::Create(const rhi::RenderTextureDesc& desc,
                           rhi::RenderComponentMapping swizzle) {
  Image image = {.texture = objects_.device.createTexture(desc),
                 .sampled = {},
                 .format = desc.format,
                 .texture_width = desc.width,
                 .texture_height = desc.height,
                 .mips = desc.mipLevels,
                 .layers = desc.arraySize};
  if (!rhi::IsValid(image.texture.get())) return {};
  // A multisampled image is complete without a view and keeps the null 2D descriptor.
  if (desc.multisampling.sampleCount > 1) return image;

  const bool is_3d = desc.dimension == rhi::RenderTextureDimension::TEXTURE_3D;
  image.sampled =
      CreateView(image, {.format = desc.format,
                         .dimension = is_3d ? rhi::RenderTextureViewDimension::TEXTURE_3D
                                            : rhi::RenderTextureViewDimension::TEXTURE_2D,
                         .arraySize = 1,
                         .componentMapping = swizzle});
  // Only a missing view fails the image. When just the descriptor is missing, the image is still
  // returned and samples as a null texture.
  if (!image.sampled.view) return {};
  return image;
}

BindlessView ImageFactory::CreateView(const Image& image, const rhi::RenderTextureViewDesc& desc) {
  BindlessView result = {.view = image.texture->createTextureView(desc)};
  if (!rhi::IsValid(result.view.get())) return {};
  result.descriptor = descriptors_.AllocDescriptor();
  // A reserved index means that no place was had; writing there would replace a null texture that
  // others share.
  if (result.IsBound()) {
    objects_.texture_set->setTexture(result.descriptor, image.texture.get(),
                                     ReadLayout(image.format), result.view.get());
  }
  return result;
}

bool AddressedBuffer::Reserve(rhi::RenderDevice& device, RetireList& retired, uint64_t bytes,
                              rhi::RenderHeapType heap) {
  // The heap type matters only when a buffer is made; a large enough one is kept as it is.
  if (buffer && capacity >= bytes) return true;
  retired.Retire(std::move(buffer));
  buffer = device.createBuffer({.size = bytes,
                                .heapType = heap,
                                .flags = rhi::RenderBufferFlags::STORAGE |
                                         rhi::RenderBufferFlags::VERTEX |
                                         rhi::RenderBufferFlags::DEVICE_ADDRESS});
  address = rhi::IsValid(buffer.get()) ? buffer->getDeviceAddress() : 0;
  capacity = bytes;
  // Without this reset, a refused but non-null buffer with its new capacity would pass the first
  // test of the next call.
  if (address == 0) *this = {};
  return address != 0;
}

}  // namespace sarn::native
