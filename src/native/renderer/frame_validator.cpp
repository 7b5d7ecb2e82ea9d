/*
 * Samples a packet at intervals and logs its counts, along with draws that lack a shader, a vertex
 * declaration or enough index data. Validate walks the draws once; its helpers both judge a draw
 * and log details. Those details are capped over the validator's whole life, while the summary
 * counts go on in full.
 */
#include "native/renderer/frame_validator.h"

#include <map>

#include "base/log.h"

namespace sarn::native {
namespace {

constexpr uint64_t kFramesBetweenChecks = 150;
constexpr size_t kMaxShaderReports = 40;
constexpr uint32_t kMaxIndexReports = 12;
constexpr uint32_t kMaxResolveReports = 3;
constexpr uint32_t kPrimitiveTypes = 16;

std::string PrimitiveHistogram(const std::vector<DrawCommand>& draws) {
  std::map<uint32_t, uint32_t> counts;
  // The remainder keeps the map to 16 entries, so type 17 is counted under 1. Draws of types 4, 4
  // and 6 give " 4:2 6:1", whose leading space the log line relies on.
  for (const DrawCommand& draw : draws) ++counts[draw.primitive % kPrimitiveTypes];
  std::string text;
  for (const auto& [type, count] : counts) text += fmt::format(" {}:{}", type, count);
  return text;
}

}  // namespace

void FrameValidator::Validate(const FramePacket& packet) {
  // last_validated_ starts at 0, so frame 149 is passed over and frame 150 is the first checked.
  // The subtraction is unsigned: a frame number below the last one wraps to a huge distance and is
  // checked at once.
  if (packet.frame - last_validated_ < kFramesBetweenChecks) return;
  last_validated_ = packet.frame;

  uint32_t no_vertex_shader = 0;
  uint32_t no_pixel_shader = 0;
  uint32_t no_declaration = 0;
  uint32_t index_overruns = 0;
  std::set<uint32_t> targets;
  for (const DrawCommand& draw : packet.draws) {
    // The sums add a bool per draw, so a missing shader used by ten draws counts ten times.
    no_vertex_shader += !shaders_.HaveShader(ShaderStage::kVertex, draw.vs_hash);
    no_pixel_shader += LacksPixelShader(draw);
    no_declaration += draw.element_count == 0;
    index_overruns += OverrunsIndexBuffer(draw);
    targets.insert(draw.rt_surface[0]);
  }
  SARN_LOG_INFO(
      "[native] frame {}: {} draws ({} vs / {} ps without SPIR-V, {} without decl, {} ib16 out of "
      "range), {} clears, {} resolves, {} render targets, front {:08X}",
      packet.frame, packet.draws.size(), no_vertex_shader, no_pixel_shader, no_declaration,
      index_overruns, packet.clears.size(), packet.resolves.size(), targets.size(),
      packet.front_buffer);
  SARN_LOG_INFO("[native]   primitives{}", PrimitiveHistogram(packet.draws));
  ReportLastResolve(packet);
}

bool FrameValidator::LacksPixelShader(const DrawCommand& draw) {
  if (shaders_.HaveShader(ShaderStage::kPixel, draw.ps_hash)) return false;
  // The size is tested before the insertion, so the set stops growing at the limit. A hash already
  // in it is not logged again, but its draws still count as lacking a shader.
  if (reported_pixel_shaders_.size() < kMaxShaderReports &&
      reported_pixel_shaders_.insert(draw.ps_hash).second) {
    SARN_LOG_INFO("[native]   no SPIR-V for ps {:016X}", draw.ps_hash);
  }
  return true;
}

bool FrameValidator::OverrunsIndexBuffer(const DrawCommand& draw) {
  // Only 16-bit indices from a buffer are checked. The sum is widened to 64 bits so that it cannot
  // wrap. At 2 bytes an index, start 90 and count 30 need 240 bytes: a size of 240 passes and 200
  // is an overrun.
  if (!draw.indexed || draw.index32 || draw.inline_index_bytes != 0 ||
      draw.ib_size >= (uint64_t{draw.start} + draw.count) * draw.IndexBytes()) {
    return false;
  }
  if (index_reports_ < kMaxIndexReports) {
    ++index_reports_;
    SARN_LOG_INFO(
        "[native]   ib16 out of range: start {} count {} base {} ib {:08X} size {} prim {} vs "
        "{:016X}",
        draw.start, draw.count, draw.base_vertex, draw.ib_address, draw.ib_size, draw.primitive,
        draw.vs_hash);
  }
  return true;
}

void FrameValidator::ReportLastResolve(const FramePacket& packet) {
  if (packet.resolves.empty() || resolve_reports_ == kMaxResolveReports) return;
  ++resolve_reports_;
  const ResolveCommand& resolve = packet.resolves.back();
  std::string header;
  for (const uint32_t word : resolve.texture_header) header += fmt::format("{:08X} ", word);
  // Coordinates are logged as unsigned words, so -1 shows as 4294967295.
  const auto word = [](int32_t value) { return static_cast<uint32_t>(value); };
  const ClearRect& rect = resolve.src_rect;
  SARN_LOG_INFO("[native]   resolve flags {:08X} rect {} ({},{})-({},{}) dest {:08X}: {}",
                resolve.flags, resolve.has_src_rect, word(rect.x1), word(rect.y1), word(rect.x2),
                word(rect.y2), resolve.dest_texture, header);
}

}  // namespace sarn::native
