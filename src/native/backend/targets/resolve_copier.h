#pragma once

#include <optional>

#include "native/backend/targets/compute_resolves.h"
#include "native/backend/targets/copy_pipelines.h"
#include "native/backend/targets/in_pass_resolves.h"
#include "native/backend/targets/render_target_cache.h"

namespace sarn::native {

// Moves the texels of a resolve, in the cheapest way that the device and the settings allow.
// Render thread only.
class ResolveCopier {
 public:
  ResolveCopier(const DeviceObjects& objects, RenderTargetCache& targets, RenderPasses& passes,
                CopyPipelines& copies, ResolvedTextures& resolved, StorageImages& storage)
      : targets_(targets),
        passes_(passes),
        copies_(copies),
        resolved_(resolved),
        compute_(objects, passes, storage),
        in_pass_(objects, passes, storage) {}

  bool compute_available() const { return compute_.available(); }
  bool in_pass_available() const { return in_pass_.available(); }
  bool ResolvesInPass(const Frame& frame) const { return in_pass_.IsActive(frame); }
  bool WantsStorage() const { return compute_.available() || in_pass_.available(); }

  void StartFrame(Frame& frame) { in_pass_.StartFrame(frame); }

  // Has a result when the copy was made inside the open pass. Otherwise the destination is left
  // ready to be sampled.
  std::optional<InPassResolves::Outcome> Copy(Frame& frame, const ResolvePlan& plan);

  // After the copy of a depth resolve: makes the texture that a fetch of the same memory as
  // 8:8:8:8 sees. Null when it cannot be made.
  ResolvedTexture* WriteDepthPack(Frame& frame, const ResolvePlan& plan);

 private:
  void CopyColor(Frame& frame, const ResolvePlan& plan);
  void CopyInOwnPass(Frame& frame, const ResolvePlan& plan, Image& source,
                     const rhi::RenderPipeline* pipeline);

  RenderTargetCache& targets_;
  RenderPasses& passes_;
  CopyPipelines& copies_;
  ResolvedTextures& resolved_;
  ComputeResolves compute_;
  InPassResolves in_pass_;
};

}  // namespace sarn::native
