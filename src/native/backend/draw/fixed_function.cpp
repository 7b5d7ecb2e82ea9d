#include "native/backend/draw/fixed_function.h"

#include <algorithm>
#include <cmath>

#include "native/xenos/floats.h"
#include "native/xenos/primitives.h"

namespace sarn::native {
namespace {

using namespace xenos_regs;

constexpr float kDefaultRows = 720;
// Desktop and phone GPUs alike take viewports of this size, between -2 and 2 times as far out.
constexpr float kLargestViewport = 16384;

float FiniteOrZero(float value) { return std::isfinite(value) ? value : 0; }

// Out of range of any target, yet far from overflowing when added or doubled.
float Bounded(float value) { return std::isnan(value) ? 0 : std::clamp(value, -1e9f, 1e9f); }

rhi::RenderViewport Scaled(rhi::RenderViewport viewport, float scale) {
  viewport.x *= scale;
  viewport.y *= scale;
  viewport.width *= scale;
  viewport.height *= scale;
  return viewport;
}

struct OffsetPair {
  float scale = 0;
  float offset = 0;
};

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

std::array<float, 4> ScreenTransform(RegisterImage registers, const DrawArea& area) {
  if (registers.Viewport().TransformEnable()) return {1, 1, 0, 0};
  const float guest_pixels = area.aliased ? 0.5f : 1.0f;
  return {2 / (static_cast<float>(area.width) * guest_pixels),
          -2 / (static_cast<float>(area.height) * guest_pixels), -1, 1};
}

std::array<float, 2> HalfPixelOffset(RegisterImage registers, const DrawArea& area) {
  if (registers.Vertex().HalfPixelCenters()) return {};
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
  constexpr uint32_t kEmulate = 0x100;
  if (!control.AlphaToCoverage() || !area.is_color || area.multisampled) return 0;
  return kEmulate | control.AlphaToCoverageOffsets();
}

float OutputScale(ColorInfo info) {
  // These two span -32 to 32 on the console and -1 to 1 on the host.
  constexpr uint32_t kFixed16x2 = 4, kFixed16x4 = 5;
  const bool narrowed = info.Format() == kFixed16x2 || info.Format() == kFixed16x4;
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
    case kTriangleFan:
    case kRectList:
    case kQuadList:
      return TRIANGLE_LIST;
    default:
      return std::nullopt;
  }
}

rhi::RenderViewport Viewport(RegisterImage registers) {
  const ViewportControl control = registers.Viewport();
  if (!control.TransformEnable()) {
    return {.width = static_cast<float>(registers.Surface().Pitch()), .height = kDefaultRows};
  }
  const auto read = [registers](Register reg) { return Bounded(registers.Float(reg)); };
  const float half_width = std::abs(read(kViewportXScale));
  const float y_scale = read(kViewportYScale);
  const float min_depth = control.ZOffsetEnable() ? read(kViewportZOffset) : 0;
  const float depth = control.ZScaleEnable() ? read(kViewportZScale) : 1;
  // The translated shaders invert Y, so the usual negative scale is an upright viewport.
  return {.x = read(kViewportXOffset) - half_width,
          .y = read(kViewportYOffset) + y_scale,
          .width = 2 * half_width,
          .height = -2 * y_scale,
          .minDepth = min_depth,
          .maxDepth = min_depth + depth};
}

uint32_t RowsCovered(const rhi::RenderViewport& viewport) {
  const float bottom = viewport.y + std::abs(viewport.height);
  return static_cast<uint32_t>(std::clamp<float>(bottom, 0, kMaxTargetRows - 1)) + 1;
}

rhi::RenderViewport ScaleFarPin(rhi::RenderViewport viewport, double scale) {
  if (scale != 1 && std::abs(viewport.maxDepth - viewport.minDepth) < 0.000001f &&
      viewport.minDepth < 0.001f) {
    viewport.minDepth = FiniteOrZero(static_cast<float>(viewport.minDepth * scale));
    viewport.maxDepth = FiniteOrZero(static_cast<float>(viewport.maxDepth * scale));
  }
  return viewport;
}

std::optional<rhi::RenderViewport> HostViewport(rhi::RenderViewport guest, RegisterImage registers,
                                                const DrawArea& area) {
  rhi::RenderViewport host = Scaled(guest, area.aliased ? 2 : 1);
  if (!registers.Viewport().TransformEnable()) {
    host = {.width = static_cast<float>(area.width), .height = static_cast<float>(area.height)};
  }
  host = Scaled(host, area.scale);
  const float reach =
      std::max({std::abs(host.x), std::abs(host.y), host.width, std::abs(host.height)});
  if (host.width == 0 || reach >= kLargestViewport) return std::nullopt;
  host.minDepth = std::clamp(host.minDepth, 0.0f, 1.0f);
  host.maxDepth = std::clamp(host.maxDepth, 0.0f, 1.0f);
  return host;
}

rhi::RenderRect GuestScissor(RegisterImage registers, const DrawArea& area) {
  const auto edge = [&area](uint32_t guest, uint32_t limit) {
    return static_cast<int32_t>(std::min(area.aliased ? 2 * guest : guest, limit));
  };
  const rhi::RenderRect scissor = {edge(registers.ScissorTopLeft().X(), area.width),
                                   edge(registers.ScissorTopLeft().Y(), area.height),
                                   edge(registers.ScissorBottomRight().X(), area.width),
                                   edge(registers.ScissorBottomRight().Y(), area.height)};
  return scissor.left < scissor.right && scissor.top < scissor.bottom ? scissor : area.Bounds();
}

rhi::RenderRect ScaleRect(const rhi::RenderRect& rect, float scale) {
  if (scale == 1) return rect;
  const auto edge = [scale](int32_t value) {
    return static_cast<int32_t>(std::lround(static_cast<float>(value) * scale));
  };
  return {edge(rect.left), edge(rect.top), edge(rect.right), edge(rect.bottom)};
}

DepthBias PolygonOffset(RegisterImage registers, uint32_t primitive) {
  constexpr float kSubpixelsPerPixel = 16;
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
  shared.booleans =
      Bits<0, 16>(registers.Word(kPackedHigh)) << 16 | Bits<0, 16>(registers.Word(kPackedLow));
  shared.alpha_reference = registers.Float(kAlphaRef);
  shared.alpha_function = registers.Alpha().AlphaFunction();
}

}  // namespace sarn::native
