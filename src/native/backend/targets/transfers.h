// Copies out of render targets that need no shader, with their barriers. Rectangles are in host
// texels.
#pragma once

#include "native/backend/targets/render_passes.h"

namespace sarn::native {

// To the same place in a target of the same format and sample count.
void CopyRect(Frame& frame, RenderPasses& passes, RenderTarget& source, RenderTarget& destination,
              const rhi::RenderRect& rect);

// Averages each pixel's samples into an image of the same format, and leaves it ready to be
// sampled.
void ResolveSamples(Frame& frame, RenderPasses& passes, RenderTarget& source,
                    const rhi::RenderRect& rect, Image& destination, int32_t x, int32_t y);

}  // namespace sarn::native
