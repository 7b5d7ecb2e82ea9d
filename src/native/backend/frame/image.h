#pragma once

#include <cstdint>
#include <memory>

#include "native/backend/frame/descriptor_allocator.h"
#include "native/backend/frame/retire_list.h"

namespace sarn::native {

constexpr rhi::RenderRect RectOfSize(uint32_t width, uint32_t height) {
  return {0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
}

constexpr bool IsEmpty(const rhi::RenderRect& rect) {
  return rect.left >= rect.right || rect.top >= rect.bottom;
}

// A view and its place in the bindless texture array.
struct BindlessView {
  std::unique_ptr<rhi::RenderTextureView> view;
  // Always safe to sample: that of a null texture when there is no view or the array was full.
  uint32_t descriptor = kNull2dDescriptor;

  bool IsBound() const { return descriptor >= kReservedDescriptors; }
  void Retire(RetireList& retired);
};

// A host texture that carries its own layout, so that no record of it can outlive it. Layouts
// change through RenderPasses::Transition(). Retire an image before assigning over it.
struct Image {
  std::unique_ptr<rhi::RenderTexture> texture;  // Null or valid.
  BindlessView sampled;                         // Of every level; none when multisampled.
  rhi::RenderFormat format = rhi::RenderFormat::UNKNOWN;
  uint32_t texture_width = 0;  // In host texels, that is after the render scale.
  uint32_t texture_height = 0;
  uint32_t mips = 1;
  uint32_t layers = 1;
  rhi::RenderTextureLayout layout = rhi::RenderTextureLayout::UNKNOWN;
  // The validation layer takes every draw or dispatch that binds the storage array to store into
  // all of its images, so each barrier on one of them covers those stages.
  bool in_storage_array = false;

  explicit operator bool() const { return texture != nullptr; }
  rhi::RenderRect Bounds() const { return RectOfSize(texture_width, texture_height); }
  // Leaves the image empty.
  void Retire(RetireList& retired);
};

// Makes images and puts them into the bindless array. Render thread only.
class ImageFactory {
 public:
  ImageFactory(const DeviceObjects& objects, DescriptorAllocator& descriptors)
      : objects_(objects), descriptors_(descriptors) {}

  // Empty when the device refuses the texture or its view. The contents are undefined.
  Image Create(const rhi::RenderTextureDesc& desc, rhi::RenderComponentMapping swizzle = {});
  // A further view, for sampling in the image's read layout.
  BindlessView CreateView(const Image& image, const rhi::RenderTextureViewDesc& desc);

 private:
  const DeviceObjects& objects_;
  DescriptorAllocator& descriptors_;
};

// The layout in which shaders sample a texture of the format.
constexpr rhi::RenderTextureLayout ReadLayout(rhi::RenderFormat format) {
  return rhi::RenderFormatIsDepth(format) ? rhi::RenderTextureLayout::DEPTH_READ
                                          : rhi::RenderTextureLayout::SHADER_READ;
}

// A buffer in device memory that compute shaders write through its address.
struct AddressedBuffer {
  std::unique_ptr<rhi::RenderBuffer> buffer;
  uint64_t address = 0;
  uint64_t capacity = 0;

  // Replaces a smaller buffer, dropping its contents. False, and empty, on failure.
  bool Reserve(rhi::RenderDevice& device, RetireList& retired, uint64_t bytes,
               rhi::RenderHeapType heap = rhi::RenderHeapType::DEFAULT);
};

}  // namespace sarn::native
