#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "native/backend/targets/resolve_plan.h"

namespace sarn::native {

// The bindless array of images that compute and in-pass resolves write. Indices are never returned.
// Render thread only.
class StorageImages {
 public:
  explicit StorageImages(rhi::RenderDevice& device) : device_(device) {}

  static rhi::RenderDescriptorSetDesc SetDesc();

  // Makes the set unless it exists. False on failure.
  bool Prepare();
  rhi::RenderDescriptorSet* set() const { return set_.get(); }

  // Storage use makes a texture slower to draw into and to sample, so only small ones get it.
  bool HasRoomFor(const ResolvedShape& shape) const;
  uint32_t Add(Image& image);

 private:
  rhi::RenderDevice& device_;
  std::unique_ptr<rhi::RenderDescriptorSet> set_;
  uint32_t count_ = 0;
};

}  // namespace sarn::native
