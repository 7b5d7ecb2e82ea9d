/*
 * Learns from a frame's resolves at which row the game splits its surfaces into a top and a bottom
 * tile, then copies rows between targets whose EDRAM tiles overlap at that split.
 * NoteTileResolve() records the parts resolved per surface base. RepairSplitSurface() uses them to
 * find the target that owns the bottom rows. StartFrame() forgets it all, so a repair rests on
 * resolves of the current frame.
 */
#include "native/backend/targets/tile_aliases.h"

#include <algorithm>

#include "base/log.h"
#include "native/backend/targets/draw_area.h"
#include "native/backend/targets/transfers.h"

namespace sarn::native {
namespace {

constexpr uint32_t kMaxReports = 8;

// In pixels of one sample and 32 bits.
constexpr uint32_t kTileWidth = 80;
constexpr uint32_t kTileHeight = 16;

// Other targets need more than one 80x16 tile for that many pixels, which would upset the address
// arithmetic in OwnerOfBottomRows().
bool HasPlainTiles(const RenderTarget& target) {
  using enum ColorFormat;
  const ColorFormat format = target.surface.format;
  return !target.IsMultisampled() && format != k_16_16_16_16 && format != k_16_16_16_16_FLOAT &&
         format != k_32_32_FLOAT;
}

}  // namespace

void TileAliases::StartFrame() {
  split_row_ = 0;
  resolves_.clear();
  repaired_.clear();
}

void TileAliases::NoteTileResolve(RenderTarget& source, const ResolveRegion& region) {
  const rhi::RenderRect& rect = region.source;
  // A tile keeps its height in the destination: rows from 512 on must land at row 512, and a top
  // part at 0.
  if (rect.left != 0 || rect.top != region.dest_y) return;
  const bool bottom_part = rect.top != 0;
  // Depth resolves also set the split, though they are not recorded.
  if (bottom_part) split_row_ = rect.top;
  if (source.surface.depth) return;

  if (bottom_part) {
    TileResolve& entry = resolves_[source.surface.base];
    // The top part counts only if the same target resolved it; another target at this base starts
    // afresh.
    entry = {&source, entry.top_part && entry.target == &source, true};
  } else if (static_cast<uint32_t>(rect.bottom) == split_row_) {
    // Recognised only once a bottom part has set the split in this frame. It also resets
    // bottom_part.
    resolves_[source.surface.base] = {&source, true, false};
  }
}

void TileAliases::RepairSplitSurface(Frame& frame, RenderTarget& target) {
  RenderTarget* const owner = OwnerOfBottomRows(target);
  if (!owner) return;
  const uint32_t rows = std::min(target.rows, owner->rows);
  // The insertion comes last, so a target without rows below the split is not marked as repaired.
  if (split_row_ >= rows || !repaired_.insert(&target).second) return;

  if (reports_ < kMaxReports) {
    ++reports_;
    SARN_LOG_INFO(
        "[native] tile alias: surface {:03X} rows {}-{} take the bottom tile of {:03X} (never "
        "resolved)",
        target.surface.base, split_row_, rows, owner->surface.base);
  }
  const rhi::RenderRect rect =
      ScaleRect({0, static_cast<int32_t>(split_row_), static_cast<int32_t>(target.width),
                 static_cast<int32_t>(rows)},
                target.scale);
  if (!IsEmpty(rect)) CopyRect(frame, passes_, *owner, target, rect);
}

RenderTarget* TileAliases::OwnerOfBottomRows(const RenderTarget& target) const {
  const EdramSurface& surface = target.surface;
  const auto own = resolves_.find(surface.base);
  if (own == resolves_.end() || own->second.target != &target || !own->second.bottom_part) {
    return nullptr;
  }
  // Tiles before the split row: pitch 1280 and split 512 give 16 * 32 = 512, so the owner must
  // start 512 tiles after this surface.
  const uint32_t tiles_above =
      DivideRoundingUp(surface.pitch, kTileWidth) * (split_row_ / kTileHeight);
  const auto other = resolves_.find(surface.base + tiles_above);
  // An owner that resolved its own bottom part is no candidate.
  if (other == resolves_.end() || !other->second.top_part || other->second.bottom_part) {
    return nullptr;
  }
  RenderTarget& owner = *other->second.target;
  const bool same_tiles = HasPlainTiles(target) && HasPlainTiles(owner) &&
                          owner.surface.pitch == surface.pitch && owner.format == target.format;
  return same_tiles ? &owner : nullptr;
}

}  // namespace sarn::native
