/*
 * Declares the executor of guest clears, which borrows the EDRAM model, the target cache and the
 * passes by reference, so all three must outlive it.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "native/backend/targets/clear_area.h"
#include "native/backend/targets/edram.h"
#include "native/packet/frame_packet.h"

namespace sarn::native {

// Executes the game's clears. Render thread only.
class Clears {
 public:
  Clears(Edram& edram, RenderTargetCache& targets, RenderPasses& passes);

  void Clear(Frame& frame, const FramePacket& packet, const ClearCommand& command);

 private:
  // True when a pass with the depth target, or with exactly the requested set, is ready to record
  // into.
  bool BeginPass(Frame& frame, const TargetSet& targets);
  void ClearOtherFormats(Frame& frame, const RenderTarget& cleared, const ClearArea& area,
                         rhi::RenderColor color);
  void ClearGBufferAlpha(Frame& frame, const EdramSurface& cleared);

  Edram& edram_;
  RenderTargetCache& targets_;
  RenderPasses& passes_;
  const std::string gbuffer_alpha_bases_;  // Each with a comma on both sides.
  // Counts logged G-buffer clears and is never reset.
  uint32_t gbuffer_reports_ = 0;
};

}  // namespace sarn::native
