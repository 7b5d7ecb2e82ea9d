#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

#include "native/packet/commands.h"

namespace sarn::native {
std::ostream& operator<<(std::ostream& out, const ClearRect& rect);
}

namespace sarn::test {

// An image read back from the GPU. Positions are guest pixels whatever the render scale, so give
// edges as multiples of 4, which stay whole at a scale of 0.75.
struct Picture {
  uint32_t width = 0;  // In host texels; 0 when the frame presented nothing.
  uint32_t height = 0;
  float scale = 1;
  std::vector<uint32_t> texels;  // 0xAARRGGBB.

  uint32_t At(uint32_t x, uint32_t y) const;
  // In host texels.
  size_t Count(uint32_t argb) const;
  // The rectangle that the colour fills; empty when it is absent or has another shape.
  std::optional<native::ClearRect> RectOf(uint32_t argb) const;

  bool operator==(const Picture&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Picture& picture);

}  // namespace sarn::test
