#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "native/backend/targets/render_passes.h"
#include "native/backend/targets/resolve_plan.h"

namespace sarn::native {

// The game draws surfaces that do not fit into EDRAM in a top and a bottom part. The bottom part of
// one surface can lie in the very tiles where a later surface has its bottom rows, and the game
// then reads it there without ever resolving it. Host targets share no memory, so this watches the
// frame's resolves for that pattern and copies the rows over. Render thread only.
class TileAliases {
 public:
  explicit TileAliases(RenderPasses& passes) : passes_(passes) {}

  void StartFrame();
  // For every resolve with both a rectangle and a destination point.
  void NoteTileResolve(RenderTarget& source, const ResolveRegion& region);
  // For every colour target that a draw or clear selects. Copies once per frame at most.
  void Repair(Frame& frame, RenderTarget& target) {
    if (split_row_ != 0) RepairSplitSurface(frame, target);
  }

 private:
  struct TileResolve {
    RenderTarget* target = nullptr;
    bool top_part = false;
    bool bottom_part = false;
  };

  void RepairSplitSurface(Frame& frame, RenderTarget& target);
  RenderTarget* OwnerOfBottomRows(const RenderTarget& target) const;

  RenderPasses& passes_;
  uint32_t split_row_ = 0;
  std::unordered_map<uint32_t, TileResolve> resolves_;  // By EDRAM base.
  std::unordered_set<const RenderTarget*> repaired_;
  uint32_t reports_ = 0;
};

}  // namespace sarn::native
