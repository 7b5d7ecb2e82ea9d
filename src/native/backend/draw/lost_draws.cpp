/*
 * Tallies losses by cause while a frame is recorded and keeps a description of the first, until
 * FinishFrame() logs and clears both. That description also serves as the flag that anything was
 * lost.
 */
#include "native/backend/draw/lost_draws.h"

#include <fmt/format.h>

#include "base/log.h"

namespace sarn::native {

void LostDraws::NoteLost(Cause cause, const DrawCommand& draw,
                         xenos_regs::RegisterImage registers) {
  // Indexed by Cause, as are the counts that FinishFrame() prints, so all must keep the enum's
  // order.
  constexpr const char* kCauseNames[] = {"pipeline", "vs", "ps"};
  if (cause != Cause::kPipeline && !compile_shaders_) return;
  ++counts_[static_cast<size_t>(cause)];
  if (!first_.empty()) return;
  first_ = fmt::format("{} (vs {:016X} ps {:016X}, rt0 {:03X}, {} indices)",
                       kCauseNames[static_cast<size_t>(cause)], draw.vs_hash, draw.ps_hash,
                       registers.Color(0).EdramBase(), draw.count);
}

bool LostDraws::FinishFrame(uint64_t guest_frame) {
  if (first_.empty()) return false;
  SARN_LOG_INFO(
      "[native] frame {} lost draws: {} pipelines compiling, {} vertex / {} pixel shaders not "
      "ready; first: {}",
      guest_frame, counts_[0], counts_[1], counts_[2], first_);
  counts_ = {};
  first_.clear();
  return true;
}

}  // namespace sarn::native
