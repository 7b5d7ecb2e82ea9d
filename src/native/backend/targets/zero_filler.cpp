/*
 * Clears new colour images by copying from one shared buffer of zeros, which is made on first use
 * and kept for later images. The transition for storage comes after the fill, because the fill
 * leaves the image in COPY_DEST.
 */
#include "native/backend/targets/zero_filler.h"

#include <algorithm>
#include <cstring>

#include "native/backend/frame/cvars.h"

namespace sarn::native {
namespace {

constexpr uint64_t kZeroBytes = 16 << 20;

}  // namespace

void ZeroFiller::ZeroTexture(Frame& frame, Image& image) {
  const uint64_t texels = uint64_t{image.texture_width} * image.texture_height;
  // PrepareZeros comes last, so the buffer is not made until an image passes the other tests. At 4
  // bytes per texel, 2048 by 2048 is exactly 16 MiB and is still filled.
  if (SARN_GET(sarn_native_zero_new_targets) && !rhi::RenderFormatIsDepth(image.format) &&
      texels * rhi::RenderFormatSize(image.format) <= kZeroBytes && PrepareZeros()) {
    Fill(frame, image);
  }
  if (image.in_storage_array) {
    passes_.TransitionForStorage(frame, image, rhi::RenderTextureLayout::GENERAL);
  }
}

void ZeroFiller::Fill(Frame& frame, Image& image) {
  using Location = rhi::RenderTextureCopyLocation;
  passes_.Transition(frame, image, rhi::RenderTextureLayout::COPY_DEST);
  for (uint32_t layer = 0; layer < image.layers; ++layer) {
    for (uint32_t level = 0; level < image.mips; ++level) {
      // The shorter side would reach zero first: 256 by 4 at level 3 gives 32 by 1.
      const uint32_t width = std::max(image.texture_width >> level, 1u);
      const uint32_t height = std::max(image.texture_height >> level, 1u);
      frame.list.copyTextureRegion(
          Location::Subresource(image.texture.get(), level, layer),
          Location::PlacedFootprint(zeros_.get(), image.format, width, height, 1, width));
    }
  }
}

bool ZeroFiller::PrepareZeros() {
  if (zeros_) return true;
  std::optional<MappedBuffer> mapped =
      MappedBuffer::Create(device_, kZeroBytes, rhi::RenderBufferFlags::NONE);
  if (!mapped) return false;
  std::memset(mapped->data, 0, kZeroBytes);
  zeros_ = std::move(mapped->buffer);
  zeros_->unmap();
  return true;
}

}  // namespace sarn::native
