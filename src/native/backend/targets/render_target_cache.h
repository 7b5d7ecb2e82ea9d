#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "native/backend/targets/zero_filler.h"

namespace sarn::native {

// One render target per EDRAM surface that the game has used. Targets only grow and are never
// evicted. Render thread only.
class RenderTargetCache {
 public:
  using Map = std::unordered_map<uint64_t, RenderTarget>;

  RenderTargetCache(float render_scale, ImageFactory& images, RenderPasses& passes,
                    ZeroFiller& zero_filler)
      : render_scale_(render_scale), images_(images), passes_(passes), zero_filler_(zero_filler) {}

  // With FrameSettings::slot_targets each frame in flight has targets of its own.
  void StartFrame(const Frame& frame);

  // The surface's target, made or grown to min(rows, kMaxTargetRows) rows at least; growing keeps
  // its picture and ends the open pass. Null when the device refuses the texture.
  RenderTarget* Target(Frame& frame, const EdramSurface& surface, uint32_t rows);
  // The same for the depth surface, which is logged once for each depth format.
  RenderTarget* DepthTarget(Frame& frame, xenos_regs::DepthInfo info, uint32_t pitch, uint32_t msaa,
                            uint32_t rows);
  // Null unless the target exists.
  RenderTarget* Find(const EdramSurface& surface);

  // Averages the samples of `rect` into the same place of a single-sample image, which is shared by
  // all targets of that format and size and left ready to be sampled. Null on failure.
  Image* ResolveToScratch(Frame& frame, RenderTarget& multisampled, const rhi::RenderRect& rect);

  // Every one has a texture.
  Map& targets() { return *live_; }
  size_t size() const { return live_->size(); }
  // At four bytes a pixel.
  uint64_t ApproximateBytes() const;

 private:
  RenderTarget Create(Frame& frame, const EdramSurface& surface, uint32_t rows);
  void Grow(Frame& frame, RenderTarget& target, RenderTarget taller);
  Image* MsaaScratch(const RenderTarget& target);

  const float render_scale_;
  ImageFactory& images_;
  RenderPasses& passes_;
  ZeroFiller& zero_filler_;

  Map shared_;
  std::array<Map, kFrameSlots> per_slot_;
  Map* live_ = &shared_;
  std::map<std::tuple<rhi::RenderFormat, uint32_t, uint32_t>, Image> scratch_;

  std::unordered_set<uint64_t> logged_depth_surfaces_;
  uint32_t growth_reports_ = 0;
};

}  // namespace sarn::native
