// The host textures that stand for surfaces of the console's on-chip render memory, EDRAM.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "native/backend/frame/image.h"
#include "native/xenos/registers.h"

namespace sarn::native {

enum class ColorFormat : uint32_t {
  k_8_8_8_8 = 0,
  k_8_8_8_8_GAMMA = 1,
  k_2_10_10_10 = 2,
  k_2_10_10_10_FLOAT = 3,
  k_16_16 = 4,
  k_16_16_16_16 = 5,
  k_16_16_FLOAT = 6,
  k_16_16_16_16_FLOAT = 7,
  k_2_10_10_10_AS_10_10_10_10 = 10,
  k_2_10_10_10_FLOAT_AS_16_16_16_16 = 12,
  k_32_FLOAT = 14,
  k_32_32_FLOAT = 15,
};

constexpr bool IsFixed10(ColorFormat format) {
  return format == ColorFormat::k_2_10_10_10 || format == ColorFormat::k_2_10_10_10_AS_10_10_10_10;
}

constexpr bool IsFloat10(ColorFormat format) {
  return format == ColorFormat::k_2_10_10_10_FLOAT ||
         format == ColorFormat::k_2_10_10_10_FLOAT_AS_16_16_16_16;
}

// The guest's codes for the number of samples.
inline constexpr uint32_t kMsaa1x = 0;
inline constexpr uint32_t kMsaa4x = 2;

inline constexpr uint32_t kMinTargetRows = 720;

// What tells surfaces apart. Formats that differ only in how the same bits are read share one.
struct EdramSurface {
  uint32_t base = 0;  // In tiles.
  ColorFormat format = ColorFormat::k_8_8_8_8;
  bool depth = false;
  uint32_t pitch = 0;
  uint32_t msaa = kMsaa1x;

  // The MSAA code 3, which the console does not define, counts as one sample.
  static EdramSurface Color(xenos_regs::ColorInfo info, uint32_t pitch, uint32_t msaa);
  static EdramSurface Depth(xenos_regs::DepthInfo info, uint32_t pitch, uint32_t msaa);

  bool operator==(const EdramSurface&) const = default;
  uint64_t Key() const;
  rhi::RenderFormat HostFormat() const;
};

struct PendingClear {
  rhi::RenderRect rect;  // In host texels.
  rhi::RenderColor color;
};

// Its address is stable for the life of the backend, but growth replaces the texture inside.
struct RenderTarget : Image {
  EdramSurface surface;
  uint32_t width = 0;  // In guest pixels, that is before the render scale.
  uint32_t rows = 0;
  float scale = 1;
  BindlessView stencil;  // Of a single-sample depth target.
  // Holds the target as an input attachment; made by the first in-pass resolve.
  std::unique_ptr<rhi::RenderDescriptorSet> input_set;

  // The last draw wrote it as a float 2:10:10:10 format and not as a fixed-point one.
  bool holds_float10 = false;
  // Tells which of two surfaces that share EDRAM was selected last.
  uint64_t stamp = 0;
  // Resolve clears that wait for the target's next pass; see RenderPasses.
  std::vector<PendingClear> pending_clears;

  bool IsMultisampled() const { return surface.msaa != kMsaa1x; }
  uint32_t SampleCount() const { return 1u << surface.msaa; }
  // For every draw into the target, with the format in its colour info register.
  void NoteDrawnAs(ColorFormat drawn) {
    if (IsFloat10(drawn) || IsFixed10(drawn)) holds_float10 = IsFloat10(drawn);
  }
};

// The attachments of a render pass.
struct TargetSet {
  std::array<RenderTarget*, xenos_regs::kColorTargets> colors = {};  // Null from color_count on.
  uint32_t color_count = 0;
  RenderTarget* depth = nullptr;

  static TargetSet Only(RenderTarget& target) {
    if (target.surface.depth) return {.depth = &target};
    return {.colors = {&target}, .color_count = 1};
  }

  bool operator==(const TargetSet&) const = default;
  std::span<RenderTarget* const> Colors() const { return {colors.data(), color_count}; }
  // The target whose size, scale and sample count the pass has; null for the empty set.
  RenderTarget* Base() const { return color_count != 0 ? colors[0] : depth; }
};

// A length in guest pixels as host texels: rounded half away from zero, and at least 1.
uint32_t ScaleLength(uint32_t length, float scale);

}  // namespace sarn::native
