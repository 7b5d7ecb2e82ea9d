/*
 * Each function works from the register image, and for some values the draw area, and keeps
 * nothing between calls. Topology() and PolygonOffset() return pipeline settings, while the
 * setters write into the caller's shared block. SetAreaState() and SetDrawState() touch different
 * fields, so either can be repeated alone when only its inputs have changed.
 */
#include "native/backend/draw/fixed_function.h"

#include "native/xenos/floats.h"
#include "native/xenos/primitives.h"

namespace sarn::native {
namespace {

using namespace xenos_regs;

struct OffsetPair {
  float scale = 0;
  float offset = 0;
};

// The back pair is considered only when the front pair is off, culled or zero, so the front wins
// if both faces have an offset. Points and lines have an enable bit of their own but read the
// front registers.
OffsetPair EnabledOffset(RegisterImage registers, uint32_t primitive) {
  const ModeControl mode = registers.Mode();
  const bool is_polygon =
      primitive != kPointList && primitive != kLineList && primitive != kLineStrip;
  OffsetPair pair;
  if (is_polygon ? mode.PolyOffsetFront() && !mode.CullFront() : mode.PolyOffsetPointsAndLines()) {
    pair = {registers.Float(kPolyOffsetFrontScale), registers.Float(kPolyOffsetFrontOffset)};
  }
  // The host has one bias for both faces.
  if (is_polygon && pair.scale == 0 && pair.offset == 0 && mode.PolyOffsetBack() &&
      !mode.CullBack()) {
    pair = {registers.Float(kPolyOffsetBackScale), registers.Float(kPolyOffsetBackOffset)};
  }
  return pair;
}

// Without the viewport transform, positions arrive in pixels and are mapped to clip space here.
// For an area of 1280 by 720, x = 0 gives -1 and x = 1280 gives 1, while y is flipped so that 0
// gives 1. An aliased area counts half as many guest pixels each way.
std::array<float, 4> ScreenTransform(RegisterImage registers, const DrawArea& area) {
  if (registers.Viewport().TransformEnable()) return {1, 1, 0, 0};
  const float guest_pixels = area.aliased ? 0.5f : 1.0f;
  return {2 / (static_cast<float>(area.width) * guest_pixels),
          -2 / (static_cast<float>(area.height) * guest_pixels), -1, 1};
}

std::array<float, 2> HalfPixelOffset(RegisterImage registers, const DrawArea& area) {
  if (registers.Vertex().HalfPixelCenters()) return {};
  // A viewport scale is half the viewport's size, so a scale of 640 gives 0.5 / 640, half of a
  // pixel that is 2 / 1280 wide in clip space. A scale of 0 must not be divided by.
  const auto half_pixel = [](float scale) { return scale == 0 ? 0 : 0.5f / scale; };
  if (registers.Viewport().TransformEnable()) {
    return {half_pixel(registers.Float(kViewportXScale)),
            half_pixel(registers.Float(kViewportYScale))};
  }
  return {half_pixel(static_cast<float>(area.width) / 2),
          half_pixel(static_cast<float>(area.height) / -2)};
}

// A multisampled target has the pipeline's own alpha to coverage.
uint32_t EmulatedAlphaToCoverage(ColorControl control, const DrawArea& area) {
  // This bit keeps the result apart from 0, which means off, even when the offsets are all zero.
  constexpr uint32_t kEmulate = 0x100;
  if (!control.AlphaToCoverage() || !area.is_color || area.multisampled) return 0;
  return kEmulate | control.AlphaToCoverageOffsets();
}

float OutputScale(ColorInfo info) {
  // These two span -32 to 32 on the console and -1 to 1 on the host.
  constexpr uint32_t kFixed16x2 = 4, kFixed16x4 = 5;
  const bool narrowed = info.Format() == kFixed16x2 || info.Format() == kFixed16x4;
  // With a bias of 0, a narrowed format gets 2^-5, so a shader output of 32 is written as 1.
  return PowerOfTwo(info.ExponentBias() - (narrowed ? 5 : 0));
}

}  // namespace

std::optional<rhi::RenderPrimitiveTopology> Topology(uint32_t primitive) {
  using enum rhi::RenderPrimitiveTopology;
  switch (primitive) {
    case kPointList:
      return POINT_LIST;
    case kLineList:
      return LINE_LIST;
    case kLineStrip:
      return LINE_STRIP;
    case kTriangleStrip:
      return TRIANGLE_STRIP;
    case kTriangleList:
    // These share the list topology, so their vertices must reach the host as separate triangles.
    case kTriangleFan:
    case kRectList:
    case kQuadList:
      return TRIANGLE_LIST;
    default:
      return std::nullopt;
  }
}

DepthBias PolygonOffset(RegisterImage registers, uint32_t primitive) {
  constexpr float kSubpixelsPerPixel = 16;
  // The offset is a fraction of the depth range, and the host counts smallest steps: 0.5 becomes
  // 8388608 of them with a float depth buffer.
  const float depth_steps = registers.Depth().IsFloat() ? 16777216.0f : 16777215.0f;
  const OffsetPair pair = EnabledOffset(registers, primitive);
  return {pair.offset * depth_steps, pair.scale / kSubpixelsPerPixel};
}

void SetShaderState(RegisterImage registers, const DrawArea& area, XenosSharedConstants& shared) {
  SetAreaState(registers, area, shared);
  SetDrawState(registers, shared);
}

void SetAreaState(RegisterImage registers, const DrawArea& area, XenosSharedConstants& shared) {
  shared.half_pixel_offset = HalfPixelOffset(registers, area);
  shared.alpha_to_coverage = EmulatedAlphaToCoverage(registers.Alpha(), area);
  shared.screen_transform = ScreenTransform(registers, area);
  for (uint32_t target = 0; target < kColorTargets; ++target) {
    shared.output_scales[target].fill(OutputScale(registers.Color(target)));
  }
}

void SetDrawState(RegisterImage registers, XenosSharedConstants& shared) {
  // Only the low 16 bits of each word count: 3 in the high word and 1 in the low one give
  // 0x00030001.
  shared.booleans =
      Bits<0, 16>(registers.Word(kPackedHigh)) << 16 | Bits<0, 16>(registers.Word(kPackedLow));
  shared.alpha_reference = registers.Float(kAlphaRef);
  shared.alpha_function = registers.Alpha().AlphaFunction();
}

}  // namespace sarn::native
