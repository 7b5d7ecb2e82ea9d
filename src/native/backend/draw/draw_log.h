#pragma once

#include <bitset>
#include <cstdint>
#include <set>

#include "native/backend/draw/prepared_draw.h"

namespace sarn::native {

// Logs the first sightings of unusual draw state, and on request every multisampled draw.
// Render thread only.
class DrawLog {
 public:
  // Takes the request of sarn_native_msaa_draws.
  void StartFrame();

  void NoteDraw(const Frame& frame, const PreparedDraw& draw);
  void NoteDepthBias(const DrawCommand& draw, DepthBias bias);

 private:
  std::bitset<8> alpha_functions_;
  std::set<uint64_t> biased_shaders_;
  int32_t msaa_frames_left_ = 0;
};

}  // namespace sarn::native
