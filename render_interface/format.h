#pragma once

#include <cstdint>

namespace rhi {

// The numbers of this and every other enumeration of the interface are stored in files: keep them.
enum class RenderFormat : uint32_t {
  UNKNOWN = 0,
  R32G32B32A32_TYPELESS = 1,
  R32G32B32A32_FLOAT = 2,
  R32G32B32A32_UINT = 3,
  R32G32B32A32_SINT = 4,
  R32G32B32_TYPELESS = 5,
  R32G32B32_FLOAT = 6,
  R32G32B32_UINT = 7,
  R32G32B32_SINT = 8,
  R16G16B16A16_TYPELESS = 9,
  R16G16B16A16_FLOAT = 10,
  R16G16B16A16_UNORM = 11,
  R16G16B16A16_UINT = 12,
  R16G16B16A16_SNORM = 13,
  R16G16B16A16_SINT = 14,
  R32G32_TYPELESS = 15,
  R32G32_FLOAT = 16,
  R32G32_UINT = 17,
  R32G32_SINT = 18,
  R8G8B8A8_TYPELESS = 19,
  R8G8B8A8_UNORM = 20,
  R8G8B8A8_UINT = 21,
  R8G8B8A8_SNORM = 22,
  R8G8B8A8_SINT = 23,
  B8G8R8A8_UNORM = 24,
  R16G16_TYPELESS = 25,
  R16G16_FLOAT = 26,
  R16G16_UNORM = 27,
  R16G16_UINT = 28,
  R16G16_SNORM = 29,
  R16G16_SINT = 30,
  R32_TYPELESS = 31,
  D32_FLOAT = 32,
  D32_FLOAT_S8_UINT = 33,
  R32_FLOAT = 34,
  R32_UINT = 35,
  R32_SINT = 36,
  R8G8_TYPELESS = 37,
  R8G8_UNORM = 38,
  R8G8_UINT = 39,
  R8G8_SNORM = 40,
  R8G8_SINT = 41,
  R16_TYPELESS = 42,
  R16_FLOAT = 43,
  D16_UNORM = 44,
  R16_UNORM = 45,
  R16_UINT = 46,
  R16_SNORM = 47,
  R16_SINT = 48,
  R8_TYPELESS = 49,
  R8_UNORM = 50,
  R8_UINT = 51,
  R8_SNORM = 52,
  R8_SINT = 53,
  BC1_TYPELESS = 54,
  BC1_UNORM = 55,
  BC1_UNORM_SRGB = 56,
  BC2_TYPELESS = 57,
  BC2_UNORM = 58,
  BC2_UNORM_SRGB = 59,
  BC3_TYPELESS = 60,
  BC3_UNORM = 61,
  BC3_UNORM_SRGB = 62,
  BC4_TYPELESS = 63,
  BC4_UNORM = 64,
  BC4_SNORM = 65,
  BC5_TYPELESS = 66,
  BC5_UNORM = 67,
  BC5_SNORM = 68,
  BC6H_TYPELESS = 69,
  BC6H_UF16 = 70,
  BC6H_SF16 = 71,
  BC7_TYPELESS = 72,
  BC7_UNORM = 73,
  BC7_UNORM_SRGB = 74,
  B5G6R5_UNORM = 75,
};

// Bytes per texel, or per 4 x 4 block of a block-compressed format; 1 for an unknown format.
uint32_t RenderFormatSize(RenderFormat format);

// Texels along one edge of a block: 4 for the block-compressed formats, else 1.
constexpr uint32_t RenderFormatBlockWidth(RenderFormat format) {
  return format >= RenderFormat::BC1_TYPELESS && format <= RenderFormat::BC7_UNORM_SRGB ? 4 : 1;
}

constexpr bool RenderFormatIsDepth(RenderFormat format) {
  return format == RenderFormat::D32_FLOAT || format == RenderFormat::D32_FLOAT_S8_UINT ||
         format == RenderFormat::D16_UNORM;
}

}  // namespace rhi
