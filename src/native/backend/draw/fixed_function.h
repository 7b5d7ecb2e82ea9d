// Translates the guest's fixed-function registers into host values: topology, polygon offset and
// what the translated shaders do themselves. Pure functions. Viewport and scissor are in
// targets/draw_area.h.
#pragma once

#include <cstdint>
#include <optional>

#include "native/backend/draw/shared_constants.h"
#include "native/backend/frame/bound_state.h"
#include "native/backend/targets/draw_area.h"
#include "native/xenos/registers.h"
#include "render_interface/pipeline.h"

namespace sarn::native {

// Empty for a primitive type that cannot be drawn.
std::optional<rhi::RenderPrimitiveTopology> Topology(uint32_t primitive);

DepthBias PolygonOffset(xenos_regs::RegisterImage registers, uint32_t primitive);

// Sets the fields for the fixed functions that translated shaders perform themselves: those of
// SetAreaState() and of SetDrawState().
void SetShaderState(xenos_regs::RegisterImage registers, const DrawArea& area,
                    XenosSharedConstants& shared);
// The fields that depend on the area and on the colour info, viewport, vertex and colour control
// words.
void SetAreaState(xenos_regs::RegisterImage registers, const DrawArea& area,
                  XenosSharedConstants& shared);
// The others, from the packed halves, the alpha reference and the colour control word.
void SetDrawState(xenos_regs::RegisterImage registers, XenosSharedConstants& shared);

}  // namespace sarn::native
