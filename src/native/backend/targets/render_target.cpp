/*
 * Gives each guest surface an identity and picks the host texture format that can hold it. Color()
 * and Depth() build the identity from register values and merge formats that read the same bits;
 * Key() packs it into one number for the target maps, and HostFormat() is asked when the texture
 * is made.
 */
#include "native/backend/targets/render_target.h"

#include <algorithm>
#include <cmath>

namespace sarn::native {
namespace {

// All four 10-bit formats become one, so a game that switches between fixed and float keeps its
// texture; RenderTarget::holds_float10 remembers which was drawn.
ColorFormat Normalized(ColorFormat format) {
  if (format == ColorFormat::k_8_8_8_8_GAMMA) return ColorFormat::k_8_8_8_8;
  return IsFixed10(format) || IsFloat10(format) ? ColorFormat::k_2_10_10_10_FLOAT : format;
}

uint32_t DefinedMsaa(uint32_t code) { return code <= kMsaa4x ? code : kMsaa1x; }

}  // namespace

EdramSurface EdramSurface::Color(xenos_regs::ColorInfo info, uint32_t pitch, uint32_t msaa) {
  return {.base = info.EdramBase(),
          .format = Normalized(ColorFormat{info.Format()}),
          .pitch = pitch,
          .msaa = DefinedMsaa(msaa)};
}

EdramSurface EdramSurface::Depth(xenos_regs::DepthInfo info, uint32_t pitch, uint32_t msaa) {
  return {.base = info.EdramBase(), .depth = true, .pitch = pitch, .msaa = DefinedMsaa(msaa)};
}

// A redirected surface's pitch has one bit more than the register's.
uint64_t EdramSurface::Key() const {
  // The fields must not overlap: base takes bits 0 to 11, format 12 to 15, depth 16, pitch 17 to
  // 31, and msaa starts at 32.
  return base | static_cast<uint32_t>(format) << 12 | uint64_t{depth} << 16 |
         uint64_t{pitch} << 17 | uint64_t{msaa} << 32;
}

rhi::RenderFormat EdramSurface::HostFormat() const {
  using enum rhi::RenderFormat;
  if (depth) return D32_FLOAT_S8_UINT;
  switch (format) {
    case ColorFormat::k_8_8_8_8:
      return R8G8B8A8_UNORM;
    case ColorFormat::k_16_16:
      return R16G16_SNORM;
    case ColorFormat::k_16_16_16_16:
      return R16G16B16A16_SNORM;
    case ColorFormat::k_16_16_FLOAT:
      return R16G16_FLOAT;
    case ColorFormat::k_32_FLOAT:
      return R32_FLOAT;
    case ColorFormat::k_32_32_FLOAT:
      return R32G32_FLOAT;
    default:
      return R16G16B16A16_FLOAT;
  }
}

uint32_t ScaleLength(uint32_t length, float scale) {
  // For example 5 at scale 0.5 is 2.5 and gives 3.
  return std::max(static_cast<uint32_t>(std::lround(static_cast<float>(length) * scale)), 1u);
}

}  // namespace sarn::native
