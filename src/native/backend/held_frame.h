#pragma once

#include <cstdint>

#include "native/backend/frame/frame.h"
#include "native/backend/frame/image.h"
#include "native/backend/targets/render_passes.h"

namespace sarn::native {

// Hides the holes of a frame that lost draws to background compiles by showing the frame before it
// again, for a limited run of frames. Render thread only.
class HeldFrame {
 public:
  HeldFrame(ImageFactory& images, RenderPasses& passes) : images_(images), passes_(passes) {}

  // The image to present, ready for sampling: `live`, or a copy of the last one shown live.
  const Image& HoldFront(Frame& frame, Image& live, bool lost_draws);

 private:
  bool ShouldHold(bool lost_draws);
  void Keep(Frame& frame, Image& live);

  ImageFactory& images_;
  RenderPasses& passes_;
  Image copy_;
  bool valid_ = false;
  int32_t run_ = 0;       // Frames held in a row.
  bool gave_up_ = false;  // The run grew too long: nothing is held until a frame is complete.
  uint32_t total_ = 0;
};

}  // namespace sarn::native
