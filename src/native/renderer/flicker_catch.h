#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "native/backend/frame/draw_note.h"
#include "native/renderer/picture.h"

namespace sarn::native {

// Finds one-frame glitches: a frame unlike both its neighbours where those agree with each other.
// Logs them, and saves the three frames with their draw lists to logs/flicker. Render thread only.
class FlickerCatch {
 public:
  // Frames are remembered even while not `looking`, so that looking can start at any time.
  void Add(Picture picture, std::vector<DrawNote> notes, bool looking);

 private:
  static constexpr uint32_t kCellPixels = 8;
  static constexpr uint32_t kColumns = kPictureWidth / kCellPixels;
  static constexpr uint32_t kRows = kPictureHeight / kCellPixels;
  static constexpr uint32_t kBlockCells = 4;
  static constexpr uint32_t kBlockColumns = kColumns / kBlockCells;
  static constexpr uint32_t kBlocks = kBlockColumns * ((kRows + kBlockCells - 1) / kBlockCells);

  // The brightness at the centre of each cell.
  using Grid = std::array<uint8_t, kColumns * kRows>;

  struct Entry {
    Picture picture;
    std::vector<DrawNote> notes;
    Grid brightness;
  };

  // The blocks that differ, and their bounding box in cells.
  struct Glitch {
    int32_t blocks = 0;
    uint32_t min_x = kColumns;
    uint32_t min_y = kRows;
    uint32_t max_x = 0;
    uint32_t max_y = 0;
  };

  static Grid Brightness(const Picture& picture);
  static Glitch Measure(const Grid& before, const Grid& middle, const Grid& after);
  void Analyze();
  void Save() const;

  std::deque<Entry> history_;  // The last three frames, oldest first.
  uint32_t found_ = 0;
  uint32_t saved_ = 0;
};

}  // namespace sarn::native
