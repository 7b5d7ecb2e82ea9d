#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "native/packet/commands.h"
#include "native/xenos/registers.h"

namespace sarn::native {

// Counts the draws of a frame that came out wrong or not at all because something that is being
// compiled in the background was not ready. Render thread only.
class LostDraws {
 public:
  enum class Cause { kPipeline, kVertexShader, kPixelShader };

  // Without `compile_shaders` a missing shader will stay missing, and is not worth waiting for.
  explicit LostDraws(bool compile_shaders) : compile_shaders_(compile_shaders) {}

  void NoteLost(Cause cause, const DrawCommand& draw, xenos_regs::RegisterImage registers);

  // Logs the frame's losses and forgets them. Returns whether there were any.
  bool FinishFrame(uint64_t guest_frame);

 private:
  const bool compile_shaders_;
  std::array<uint32_t, 3> counts_ = {};  // By cause.
  std::string first_;
};

}  // namespace sarn::native
