// Enumerations and small records shared by the whole render interface.
#pragma once

#include <cstdint>

#include "render_interface/format.h"

namespace rhi {

enum class RenderTextureLayout : uint32_t {
  UNKNOWN = 0,
  GENERAL = 1,
  SHADER_READ = 2,
  COLOR_WRITE = 3,
  DEPTH_WRITE = 4,
  DEPTH_READ = 5,
  COPY_SOURCE = 6,
  COPY_DEST = 7,
  RESOLVE_SOURCE = 8,
  RESOLVE_DEST = 9,
  PRESENT = 10,
};

enum class RenderCommandListType : uint32_t { UNKNOWN = 0, DIRECT = 1, COMPUTE = 2, COPY = 3 };

enum class RenderShaderFormat : uint32_t { UNKNOWN = 0, SPIRV = 2 };

enum class RenderComparisonFunction : uint32_t {
  UNKNOWN = 0,
  NEVER = 1,
  LESS = 2,
  EQUAL = 3,
  LESS_EQUAL = 4,
  GREATER = 5,
  NOT_EQUAL = 6,
  GREATER_EQUAL = 7,
  ALWAYS = 8,
};

// A set of sample counts: each count (1, 2, 4 .. 64) is its own bit.
using RenderSampleCounts = uint32_t;

// Position of a sample inside its pixel, -8 to 7 on each axis.
struct RenderSampleLocation {
  int8_t x = 0;
  int8_t y = 0;
};

struct RenderMultisampling {
  RenderSampleCounts sampleCount = 1;
  RenderSampleLocation sampleLocations[16] = {};
  bool sampleLocationsEnabled = false;
};

struct RenderColor {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 0;
};

// Right and bottom are exclusive.
struct RenderRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  bool operator==(const RenderRect&) const = default;
};

struct RenderBox {
  int32_t left = 0;
  int32_t top = 0;
  int32_t front = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  int32_t back = 1;
};

// As in Vulkan: clip-space y points down unless the height is negative.
struct RenderViewport {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  float minDepth = 0;
  float maxDepth = 1;

  bool operator==(const RenderViewport&) const = default;
};

inline constexpr uint32_t kMaxRenderTargets = 8;

}  // namespace rhi
