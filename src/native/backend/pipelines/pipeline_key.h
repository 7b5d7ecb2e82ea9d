// Everything that decides a guest draw's pipeline, and the 64-bit name of that state.
#pragma once

#include <array>
#include <cstdint>

#include "native/backend/frame/diag_mode.h"
#include "native/backend/geometry/vertex_layout.h"
#include "native/backend/pipelines/guest_module.h"
#include "native/xenos/registers.h"
#include "render_interface/pipeline.h"

namespace sarn::native {

// The pipeline flags, which shaders get as specialisation constant 0.
inline constexpr uint32_t kPipelineAlphaTest = 1u << 1;
inline constexpr uint32_t kPipelineScaledTarget = 1u << 8;

// The targets that the draw binds.
struct PipelineTargets {
  uint32_t color_count = 0;
  std::array<rhi::RenderFormat, xenos_regs::kColorTargets> color_formats = {};
  rhi::RenderFormat depth_format = rhi::RenderFormat::UNKNOWN;  // UNKNOWN: no depth target.
  // Of colour target 0, else of the depth target: 0 one sample, 1 two, 2 four.
  uint32_t msaa_code = 0;
  // The colour targets are only the open pass's, kept with writes off by a depth-only draw.
  bool colorless = false;
};

struct PipelineRequest {
  GuestModule vertex;
  GuestModule pixel;  // The guest's own, also in the flat diagnostic modes.
  const vertex_layout::HostLayout& layout;
  xenos_regs::RegisterImage registers;
  PipelineTargets targets;
  rhi::RenderPrimitiveTopology topology;
  uint32_t primitive;  // The guest's type.
  uint32_t flags;
  DiagMode diag_mode;
};

// The settings that change every pipeline.
struct PipelineOptions {
  bool depth_clamp = false;
  bool lightvol_keep = true;

  static PipelineOptions FromCvars();
};

// Keys are stored in the warm-up file: what goes into them, and in which order, must not change.
uint64_t PipelineKey(const PipelineRequest& request, PipelineOptions options);

}  // namespace sarn::native
