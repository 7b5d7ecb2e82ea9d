/*
 * Lets tests ask what an image read back from the GPU shows, turning guest pixels into host texels
 * and back by the scale, and prints a short summary of it.
 */
#include "tests/native/backend/support/picture.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace sarn::native {

std::ostream& operator<<(std::ostream& out, const ClearRect& rect) {
  return out << fmt::format("({}, {})-({}, {})", rect.x1, rect.y1, rect.x2, rect.y2);
}

}  // namespace sarn::native

namespace sarn::test {

uint32_t Picture::At(uint32_t x, uint32_t y) const {
  // Takes the texel under the middle of the guest pixel: at a scale of 0.75, pixel 4 gives 3.375
  // and so texel 3.
  const auto texel = [this](uint32_t guest) { return static_cast<size_t>((guest + 0.5) * scale); };
  return texels.at(texel(y) * width + texel(x));
}

size_t Picture::Count(uint32_t argb) const { return std::ranges::count(texels, argb); }

std::optional<native::ClearRect> Picture::RectOf(uint32_t argb) const {
  size_t left = width, top = height, right = 0, bottom = 0;
  for (size_t i = 0; i < texels.size(); ++i) {
    if (texels[i] != argb) continue;
    left = std::min(left, i % width);
    top = std::min(top, i / width);
    right = std::max(right, i % width + 1);
    bottom = i / width + 1;
  }
  // A right edge of 0 means the colour was not found. An L shape has fewer texels than the box
  // around it, and so gives no rectangle.
  if (right == 0 || Count(argb) != (right - left) * (bottom - top)) return std::nullopt;
  const auto guest = [this](size_t edge) {
    return static_cast<int32_t>(std::lround(edge / scale));
  };
  return native::ClearRect{guest(left), guest(top), guest(right), guest(bottom)};
}

std::ostream& operator<<(std::ostream& out, const Picture& picture) {
  std::map<uint32_t, size_t> counts;
  for (const uint32_t texel : picture.texels) {
    // Counts the first eight colours met; further ones are left out, which keeps the output short.
    if (counts.size() < 8 || counts.contains(texel)) ++counts[texel];
  }
  out << picture.width << "x" << picture.height;
  for (const auto& [argb, count] : counts) out << fmt::format(", {} of {:08X}", count, argb);
  return out;
}

}  // namespace sarn::test
