#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "native/packet/commands.h"
#include "render_interface/types.h"

namespace sarn::native {

// The pixels that a clear covers.
class ClearArea {
 public:
  // As the render interface takes them: no rectangles means the whole attachment.
  struct Rects {
    std::array<rhi::RenderRect, kMaxClearRects> rects = {};
    uint32_t count = 0;

    std::span<const rhi::RenderRect> Span() const { return {rects.data(), count}; }
  };

  // `bounds` lies in a surface of `width` x `rows` guest pixels. `doubled` is for a four-sample
  // surface that was replaced by its alias.
  ClearArea(std::span<const ClearRect> guest_rects, const rhi::RenderRect& bounds, uint32_t width,
            uint32_t rows, bool doubled);

  // In the host texels of a target of that guest size. Empty when nothing of it is covered.
  std::optional<Rects> On(uint32_t width, uint32_t rows, float scale) const;

 private:
  bool whole_ = false;
  Rects rects_;
};

// A depth that the device accepts as a clear value.
constexpr float ClearableDepth(float depth) { return depth > 0 ? (depth < 1 ? depth : 1) : 0; }

}  // namespace sarn::native
