// Reads and writes a converted vertex element as floats, in the order of its bytes.
#pragma once

#include <array>
#include <cstdint>

#include "render_interface/format.h"

namespace sarn::native {

using ElementValue = std::array<float, 4>;

// Components that the format lacks are 0. `format` is one that a guest vertex type converts to.
ElementValue ReadHostElement(rhi::RenderFormat format, const uint8_t* source);

// Normalised components are clamped, and 0 for a NaN. Everything rounds halves away from zero.
void WriteHostElement(rhi::RenderFormat format, const ElementValue& value, uint8_t* target);

}  // namespace sarn::native
