/*
 * Keeps the last three consecutive frames and looks for a middle one that differs from both
 * neighbours. Add reduces each picture to a coarse brightness grid, Measure compares three grids,
 * and Analyze logs the result and may have Save write all three frames. A glitch is therefore
 * reported one frame after it was shown.
 */
#include "native/renderer/flicker_catch.h"

#include <algorithm>
#include <cstdlib>

#include "base/log.h"
#include "base/paths.h"
#include "native/backend/dump/dump_file.h"
#include "native/renderer/cvars.h"

namespace sarn::native {
namespace {

constexpr std::array kTags = {"a_before", "b_glitch", "c_after"};
constexpr int kUnlikeAbove = 40;
constexpr int kAlikeUpTo = 15;
// Half of a block's 4x4 cells.
constexpr uint32_t kCellsForABlock = 8;
constexpr int32_t kBlocksForAGlitch = 6;
constexpr uint32_t kMaxSaved = 40;

std::string DescribeDraw(size_t index, const DrawNote& note) {
  std::string text = fmt::format(
      "{:4} vs {:016X} ps {:016X} rt {:08X} ds {:08X} vb {:08X}+{:X}/{} ib {:08X} start {} count "
      "{} prim {} bv {} tex {:08X} {:08X} {:08X} {:08X}{}{}{}{}\n",
      index, note.vs_hash, note.ps_hash, note.rt, note.ds, note.vb, note.vb_offset, note.vb_stride,
      note.ib, note.start, note.count, note.primitive, note.base_vertex, note.textures[0],
      note.textures[1], note.textures[2], note.textures[3], note.copied ? " COPY" : "",
      note.rewritten ? " REWRITTEN" : "", note.skipped ? " SKIPPED" : "",
      note.uploads != 0 ? fmt::format(" UPLOADS {}", note.uploads) : "");
  text += "     vsc";
  for (const float value : note.vs_constants) text += fmt::format(" {:.6g}", value);
  return text + "\n";
}

}  // namespace

void FlickerCatch::Add(Picture picture, std::vector<DrawNote> notes, bool looking) {
  // A gap in frame numbers empties the history, since a comparison across it would take ordinary
  // movement for a glitch.
  if (!history_.empty() && history_.back().picture.frame + 1 != picture.frame) history_.clear();
  if (history_.size() == kTags.size()) history_.pop_front();
  // Must be taken before the picture is moved into the history.
  const Grid brightness = Brightness(picture);
  history_.push_back({std::move(picture), std::move(notes), brightness});
  if (looking && history_.size() == kTags.size()) Analyze();
}

FlickerCatch::Grid FlickerCatch::Brightness(const Picture& picture) {
  Grid grid;
  for (uint32_t cell = 0; cell < grid.size(); ++cell) {
    // Cell 161 is column 1 of row 1 and samples pixel 12,12.
    const uint32_t x = cell % kColumns * kCellPixels + kCellPixels / 2;
    const uint32_t y = cell / kColumns * kCellPixels + kCellPixels / 2;
    const uint8_t* pixel = &(*picture.rgba)[y * kPictureRowBytes + x * 4];
    // The weights add up to 10, so the result stays within 255: 200, 100, 50 gives 125.
    grid[cell] = (3 * pixel[0] + 6 * pixel[1] + pixel[2]) / 10;
  }
  return grid;
}

FlickerCatch::Glitch FlickerCatch::Measure(const Grid& before, const Grid& middle,
                                           const Grid& after) {
  Glitch glitch;
  std::array<uint32_t, kBlocks> odd_cells{};
  for (uint32_t cell = 0; cell < middle.size(); ++cell) {
    // Brightness 100, 150, 105 counts as odd; 100, 150, 110 does not, as the second step is only
    // 40. Neighbours that disagree suggest movement or a cut, not a glitch.
    if (std::abs(middle[cell] - before[cell]) <= kUnlikeAbove ||
        std::abs(middle[cell] - after[cell]) <= kUnlikeAbove ||
        std::abs(before[cell] - after[cell]) > kAlikeUpTo) {
      continue;
    }
    const uint32_t block_x = cell % kColumns / kBlockCells;
    const uint32_t block_y = cell / kColumns / kBlockCells;
    // Equality with the threshold counts a block once, at its eighth odd cell; the ninth and later
    // ones no longer match.
    if (++odd_cells[block_y * kBlockColumns + block_x] != kCellsForABlock) continue;
    ++glitch.blocks;
    glitch.min_x = std::min(glitch.min_x, block_x * kBlockCells);
    glitch.min_y = std::min(glitch.min_y, block_y * kBlockCells);
    glitch.max_x = std::max(glitch.max_x, (block_x + 1) * kBlockCells - 1);
    glitch.max_y = std::max(glitch.max_y, (block_y + 1) * kBlockCells - 1);
  }
  return glitch;
}

void FlickerCatch::Analyze() {
  const Glitch glitch =
      Measure(history_[0].brightness, history_[1].brightness, history_[2].brightness);
  if (glitch.blocks < kBlocksForAGlitch) return;
  // The limit of 40 is on glitches, each saving three pictures and three draw lists. Later ones
  // are still logged.
  const bool save = glitch.blocks >= SARN_GET(sarn_native_flicker_min_blocks) && saved_ < kMaxSaved;
  saved_ += save;
  SARN_LOG_INFO(
      "[native] flicker #{}: guest frame {} differs from both neighbours in {} of {} 32-px blocks "
      "(box {},{}-{},{} of 160x90){}",
      ++found_, history_[1].picture.frame, glitch.blocks, kBlocks, glitch.min_x, glitch.min_y,
      glitch.max_x, glitch.max_y, save ? "; frames saved to logs/flicker" : "");
  if (save) Save();
}

void FlickerCatch::Save() const {
  const std::filesystem::path folder = LogPath("flicker");
  for (size_t i = 0; i < history_.size(); ++i) {
    const Entry& entry = history_[i];
    // Zero-padded frame numbers keep the three in order by name, as in flicker_001233_a_before,
    // flicker_001234_b_glitch, flicker_001235_c_after.
    const std::string stem = fmt::format("flicker_{:06}_{}", entry.picture.frame, kTags[i]);
    // Saving is best effort: a failed write does not stop the remaining files.
    std::error_code ignored;
    entry.picture.Save(folder / (stem + ".ppm"), ignored);
    std::string draws;
    for (size_t draw = 0; draw < entry.notes.size(); ++draw) {
      draws += DescribeDraw(draw, entry.notes[draw]);
    }
    WriteDumpText(folder / (stem + ".txt"), draws, ignored);
  }
}

}  // namespace sarn::native
