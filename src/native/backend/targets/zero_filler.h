#pragma once

#include <memory>

#include "native/backend/targets/render_passes.h"

namespace sarn::native {

// Some drivers hand out recycled memory, which shows wherever the game never draws. Copies zeros
// into new colour textures, which needs no render pass. Render thread only.
class ZeroFiller {
 public:
  ZeroFiller(rhi::RenderDevice& device, RenderPasses& passes) : device_(device), passes_(passes) {}

  // Of a new single-sample image. Leaves depth textures and those above 16 MiB as they are, and all
  // of them without sarn_native_zero_new_targets. An image in the storage array is left in layout
  // GENERAL behind a barrier for storage writes, filled or not: the validation layer takes every
  // draw or dispatch that stores through the array to write all of its images.
  void ZeroTexture(Frame& frame, Image& image);

 private:
  void Fill(Frame& frame, Image& image);
  bool PrepareZeros();

  rhi::RenderDevice& device_;
  RenderPasses& passes_;
  std::unique_ptr<rhi::RenderBuffer> zeros_;
};

}  // namespace sarn::native
