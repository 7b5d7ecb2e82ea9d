#pragma once

#include <cstdint>
#include <set>

#include "native/packet/frame_packet.h"
#include "native/renderer/shader_presence.h"

namespace sarn::native {

// Now and then logs what a frame holds and what of it the renderer will miss. Render thread only.
class FrameValidator {
 public:
  explicit FrameValidator(ShaderPresence::Sources sources) : shaders_(std::move(sources)) {}

  // Does nothing for most frames.
  void Validate(const FramePacket& packet);

 private:
  bool LacksPixelShader(const DrawCommand& draw);
  bool OverrunsIndexBuffer(const DrawCommand& draw);
  void ReportLastResolve(const FramePacket& packet);

  ShaderPresence shaders_;
  uint64_t last_validated_ = 0;
  std::set<uint64_t> reported_pixel_shaders_;
  uint32_t index_reports_ = 0;
  uint32_t resolve_reports_ = 0;
};

}  // namespace sarn::native
