#pragma once

#include <cstdint>

#include "native/backend/targets/msaa_aliases.h"
#include "native/backend/targets/tile_aliases.h"

namespace sarn::native {

struct SelectedTargets : TargetSet {
  // A four-sample surface was replaced by its single-sample alias: guest coordinates count double.
  bool aliased = false;
};

// Turns the guest's surface registers into render targets that hold what EDRAM would hold.
// Render thread only.
class Edram {
 public:
  Edram(RenderTargetCache& targets, TileAliases& tile_aliases, MsaaAliases& msaa_aliases)
      : targets_(targets), tile_aliases_(tile_aliases), msaa_aliases_(msaa_aliases) {}

  // The colour targets up to the last one with a write mask, and the depth target when wanted, all
  // equally tall with `rows` rows at least. May end the open pass. None when one cannot be made.
  SelectedTargets ActiveTargets(Frame& frame, xenos_regs::RegisterImage regs, uint32_t rows,
                                bool want_depth);
  // For a draw whose registers select what the last ActiveTargets() did, with no clear, resolve or
  // other selection since: the same targets are drawn into again.
  void Reactivate(const SelectedTargets& selected) {
    for (RenderTarget* target : selected.Colors()) target->stamp = ++activations_;
  }

 private:
  bool IsRedirected(xenos_regs::RegisterImage regs, uint32_t color_count, bool want_depth) const;
  bool EqualizeRows(Frame& frame, const TargetSet& selected);

  RenderTargetCache& targets_;
  TileAliases& tile_aliases_;
  MsaaAliases& msaa_aliases_;
  uint64_t activations_ = 0;
};

}  // namespace sarn::native
