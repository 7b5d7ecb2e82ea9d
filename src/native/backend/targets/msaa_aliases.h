#pragma once

#include <cstdint>
#include <unordered_set>

#include "native/backend/targets/copy_pipelines.h"
#include "native/backend/targets/render_target_cache.h"

namespace sarn::native {

// In EDRAM a four-sample surface and the single-sample one of twice its size are the same memory,
// and the game draws into one to go on in the other. The first time, the picture is copied over;
// from then on the four-sample draws go straight to the single-sample target. Render thread only.
class MsaaAliases {
 public:
  MsaaAliases(RenderTargetCache& targets, RenderPasses& passes, CopyPipelines& copies)
      : targets_(targets), passes_(passes), copies_(copies) {}

  // `pitch` is the four-sample surface's.
  bool IsRedirected(uint32_t base, uint32_t pitch, bool depth) const;

  // For every colour target that a draw or clear selects, before it is stamped.
  void Repair(Frame& frame, RenderTarget& target);
  // For targets with depth that were selected as single-sample: depth follows its colour.
  void LearnDepthRedirect(const TargetSet& selected);

 private:
  void LearnRedirect(uint32_t base, uint32_t pitch, bool depth);
  RenderTarget* FourSampleAlias(const RenderTarget& target);
  void Stretch(Frame& frame, RenderTarget& source, RenderTarget& target);

  RenderTargetCache& targets_;
  RenderPasses& passes_;
  CopyPipelines& copies_;
  std::unordered_set<uint32_t> redirects_;
  uint32_t reports_ = 0;
};

}  // namespace sarn::native
