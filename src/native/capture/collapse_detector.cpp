/*
 * Notes whether a frame's leaf draws were collapsed or normal, and at each swap turns that into a
 * run length that triggers one dump request.
 */
#include "native/capture/collapse_detector.h"

#include "base/log.h"
#include "base/paths.h"
#include "support/bytes.h"
#include "support/files.h"

namespace sarn::native {
namespace {

constexpr uint32_t kCollapsedFrames = 120;
constexpr uint32_t kLeafZOffset = kLeafConstant * kFloatConstantBytes + 2 * sizeof(float);

}  // namespace

void CollapseDetector::OnDraw(const DrawCommand& draw, const FramePacket& packet) {
  // A count of 232 stores constants 0 to 231, so c232 would lie outside the slot.
  if (draw.vs_hash != kTreeLeafShaderHash || draw.vs_const_count <= kLeafConstant) return;
  const bool collapsed = LoadBig<uint32_t>(packet.At(draw.vs_consts_offset) + kLeafZOffset) == 0;
  (collapsed ? collapsed_seen_ : normal_seen_) = true;
}

void CollapseDetector::OnSwap(uint64_t frame) {
  // One normal leaf resets the run, even beside collapsed ones.
  if (normal_seen_) {
    count_ = 0;
  } else if (collapsed_seen_ && ++count_ == kCollapsedFrames && !dump_requested_) {
    dump_requested_ = true;
    SARN_LOG_INFO(
        "[native] tree leaf draws collapsed (c232.z = 0) for 120 frames at guest frame {}: "
        "requesting a frame dump",
        frame);
    WriteFileText(LogPath("dump_request"), "collapse\n");
  }
  collapsed_seen_ = normal_seen_ = false;
}

}  // namespace sarn::native
