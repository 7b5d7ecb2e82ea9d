#pragma once

#include <cstdint>

#include "native/backend/draw/fixed_function.h"
#include "native/backend/draw/shader_constants.h"
#include "native/backend/draw/vertex_fetch.h"
#include "native/backend/geometry/draw_call.h"
#include "native/backend/pipelines/guest_module.h"
#include "native/backend/targets/render_target.h"
#include "native/packet/frame_packet.h"

namespace sarn::native {

// Everything that one draw needs, gathered phase by phase before any of it is bound.
struct PreparedDraw {
  const FramePacket& packet;
  const DrawCommand& command;
  const xenos_regs::RegisterImage registers;
  const uint8_t* const fetch_block;
  XenosSharedConstants& shared;

  GuestModule vertex = {};
  GuestModule pixel = {};
  rhi::RenderPrimitiveTopology topology = {};

  TargetSet targets = {};  // What the guest's registers select.
  TargetSet pass = {};     // The same, or with the open pass's colour targets kept but unwritten.
  DrawArea area = {};
  rhi::RenderViewport viewport = {};  // In host texels.

  ConstantBlocks constants = {};
  const vertex_layout::HostLayout* layout = nullptr;
  DrawCall call = {};
  StreamSet resolved_streams = {};  // Of the vertex fetch table.
  const rhi::RenderPipeline* pipeline = nullptr;
};

}  // namespace sarn::native
