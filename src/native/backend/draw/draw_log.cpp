/*
 * Writes the log lines for draws that DrawLog's inline checks let through. Each first-sighting
 * report records what it has seen in a member that this code never clears, so a repeat stays
 * silent for the life of the object.
 */
#include "native/backend/draw/draw_log.h"

#include "base/log.h"
#include "native/backend/frame/cvars.h"

namespace sarn::native {
void DrawLog::StartFrame() {
  // Counting down before taking a request makes a request of 3 cover this frame and the next two;
  // the flag goes back to 0 so that it is taken once.
  if (msaa_frames_left_ > 0) --msaa_frames_left_;
  if (const int32_t frames = SARN_GET(sarn_native_msaa_draws); frames > 0) {
    msaa_frames_left_ = frames;
    quor::cvar::SetFlagByName("sarn_native_msaa_draws", "0");
  }
}

void DrawLog::NoteAlphaFunction(const PreparedDraw& draw) {
  const xenos_regs::ColorControl alpha = draw.registers.Alpha();
  alpha_functions_.set(alpha.AlphaFunction());
  SARN_LOG_INFO("[native] alpha test function {} first seen (ref {}, ps {:016X})",
                alpha.AlphaFunction(), draw.shared.alpha_reference, draw.command.ps_hash);
}

void DrawLog::NoteMsaaDraw(const Frame& frame, const PreparedDraw& draw) {
  const RenderTarget& target = *draw.pass.Base();
  const DrawCommand& command = draw.command;
  SARN_LOG_INFO(
      "[native] MSAADRAW frame {} vs {:016X} ps {:016X} prim {} count {} target {}x{} msaa {} fmt "
      "{} colors {} depth {} blend {:08X} depthctl {:08X}",
      frame.number, command.vs_hash, command.ps_hash, command.primitive, command.count,
      target.width, target.rows, target.surface.msaa, static_cast<uint32_t>(target.format),
      draw.pass.color_count, draw.pass.depth != nullptr, draw.registers.Blend(0).word,
      draw.registers.DepthStencil().word);
}

void DrawLog::NewDepthBias(const DrawCommand& draw, DepthBias bias) {
  // The key is the XOR of both hashes, so a shader pair is logged once, whatever its later bias
  // values.
  if (!biased_shaders_.insert(draw.vs_hash ^ draw.ps_hash).second) return;
  SARN_LOG_INFO("[native] polygon offset {:.6g} slope {:.6g}: vs {:016X} ps {:016X}", bias.constant,
                bias.slope, draw.vs_hash, draw.ps_hash);
}

}  // namespace sarn::native
