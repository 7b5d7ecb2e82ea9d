#pragma once

#include <memory>

#include "native/backend/targets/resolved_textures.h"

namespace sarn::native {

// Colour resolves as a dispatch, which spares a tiled GPU a render pass
// (sarn_native_compute_resolves, read at construction). Render thread only.
class ComputeResolves {
 public:
  ComputeResolves(const DeviceObjects& objects, RenderPasses& passes, StorageImages& storage);

  bool available() const { return pipeline_ != nullptr; }

  // `source` is the plan's, or its single-sample copy. False, with nothing recorded, when the
  // resolve cannot go this way.
  bool ComputeResolve(Frame& frame, const ResolvePlan& plan, Image& source);

 private:
  const DeviceObjects& objects_;
  RenderPasses& passes_;
  StorageImages& storage_;
  std::unique_ptr<rhi::RenderPipelineLayout> layout_;
  std::unique_ptr<rhi::RenderPipeline> pipeline_;
};

}  // namespace sarn::native
