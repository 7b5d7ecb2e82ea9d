// The per-draw block that translated shaders read beside their float constants. Its layout is fixed
// by the shader tools; see docs/guest-shaders.md.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "native/xenos/vertex_formats.h"

namespace sarn::native {

inline constexpr uint32_t kFetchSlots = 32;

// Where a vertex shader that fetches its own vertices finds one element, in guest byte order.
struct VertexFetchEntry {
  uint64_t address_and_endian = 0;  // The endian code is in the low two bits.
  uint32_t stride_words = 0;
  uint32_t offset_words = 0;
  uint32_t type = 0;
  uint32_t unused[3] = {};
};

using VertexFetchTable = std::array<VertexFetchEntry, vertex_layout::kInputLocations>;

struct XenosSharedConstants {
  // By dimension (2D, 3D, cube), then by fetch slot.
  std::array<std::array<uint32_t, kFetchSlots>, 3> texture_indices = {};
  std::array<uint32_t, kFetchSlots> sampler_indices = {};
  uint32_t booleans = 0;  // The vertex shader's in the low half, the pixel shader's in the high.
  uint32_t unused0 = 0;
  std::array<float, 2> half_pixel_offset = {};
  float alpha_reference = 0;
  uint32_t alpha_to_coverage = 0;
  std::array<float, 4> screen_transform = {};  // Scale x and y, offset x and y.
  uint32_t alpha_function = 0;
  uint32_t unused1 = 0;
  std::array<std::array<float, 4>, 4> output_scales = {};
  uint32_t unused2[4] = {};
  std::array<float, kFetchSlots> exponent_scales = {};
  VertexFetchTable vertex_fetch = {};
};

static_assert(sizeof(XenosSharedConstants) == 1792);

}  // namespace sarn::native
