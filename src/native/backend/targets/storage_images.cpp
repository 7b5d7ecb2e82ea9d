/*
 * Hands out slots of one bindless array of storage images, in rising order. Prepare() must have
 * succeeded before the first Add(), which writes into the set unchecked, and HasRoomFor() must be
 * asked before each one.
 */
#include "native/backend/targets/storage_images.h"

#include "native/backend/frame/cvars.h"

namespace sarn::native {
namespace {

constexpr uint32_t kCapacity = 4096;
constexpr rhi::RenderDescriptorRange kRange = {rhi::RenderDescriptorRangeType::STORAGE_TEXTURE,
                                               kCapacity};

}  // namespace

rhi::RenderDescriptorSetDesc StorageImages::SetDesc() { return {&kRange, 1, true, kCapacity}; }

bool StorageImages::Prepare() {
  if (!set_ && device_.getCapabilities().storageImageWriteWithoutFormat) {
    set_ = device_.createDescriptorSet(SetDesc());
  }
  return rhi::IsValid(set_.get());
}

bool StorageImages::HasRoomFor(const ResolvedShape& shape) const {
  // The last slot is 4095. The product is taken in 64 bits because 65536x65536 would wrap to 0 in
  // 32.
  return count_ < kCapacity && shape.kind == ResolvedShape::Kind::kCopy && shape.IsSingleImage() &&
         shape.scale == 1 &&
         int64_t{shape.width} * shape.height <= SARN_GET(sarn_native_storage_max_texels);
}

uint32_t StorageImages::Add(Image& image) {
  image.in_storage_array = true;
  set_->setTexture(count_, image.texture.get(), rhi::RenderTextureLayout::GENERAL,
                   image.sampled.view.get());
  return count_++;
}

}  // namespace sarn::native
