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

  // Inline, so that a draw with nothing new to log costs no call.
  void NoteDraw(const Frame& frame, const PreparedDraw& draw) {
    const xenos_regs::ColorControl alpha = draw.registers.Alpha();
    if (alpha.AlphaTest() && !alpha_functions_[alpha.AlphaFunction()]) NoteAlphaFunction(draw);
    if (msaa_frames_left_ > 0 && draw.area.multisampled) NoteMsaaDraw(frame, draw);
  }
  void NoteDepthBias(const DrawCommand& draw, DepthBias bias) {
    if (bias != DepthBias() && biased_shaders_.size() < kLoggedDepthBiases)
      NewDepthBias(draw, bias);
  }

 private:
  static constexpr size_t kLoggedDepthBiases = 12;

  void NoteAlphaFunction(const PreparedDraw& draw);
  static void NoteMsaaDraw(const Frame& frame, const PreparedDraw& draw);
  void NewDepthBias(const DrawCommand& draw, DepthBias bias);

  std::bitset<8> alpha_functions_;
  std::set<uint64_t> biased_shaders_;
  int32_t msaa_frames_left_ = 0;
};

}  // namespace sarn::native
