// The kit's texture-layout entry points, which the Android host imports: the records as the kit
// lays them out, which are the run time's own, and the functions by the names and parameters that
// the host links against.
#pragma once

#include <cstdint>

#include "standin/sdk/src/graphics/layout.h"

namespace quor {

// Leading zero bits; 32 for 0.
uint8_t lzcnt(uint32_t value);

namespace graphics {
namespace xenos {

struct gpu_texture_fetch_t {
  uint32_t dword[6];
};

}  // namespace xenos

struct FormatInfo : layout::Format {
  static const FormatInfo* Get(uint32_t format);
};

struct TextureInfo;

struct TextureExtent : layout::Extent {
  static TextureExtent Calculate(const FormatInfo* format, uint32_t width, uint32_t height,
                                 uint32_t depth, bool tiled, bool is_guest);
  static TextureExtent Calculate(const TextureInfo* info, bool is_guest);
};

struct TextureInfo : layout::Texture {
  static bool Prepare(const xenos::gpu_texture_fetch_t& fetch, TextureInfo* out);
  uint32_t GetMaxMipLevels() const;
  TextureExtent GetMipExtent(uint32_t mip, bool is_guest) const;
  uint32_t GetMipLocation(uint32_t mip, uint32_t* offset_x, uint32_t* offset_y,
                          bool is_guest) const;
};

namespace texture_util {

uint32_t GetTiledOffset2D(int32_t x, int32_t y, uint32_t pitch, uint32_t bytes_per_block_log2);
uint32_t GetTiledOffset3D(int32_t x, int32_t y, int32_t z, uint32_t pitch, uint32_t height,
                          uint32_t bytes_per_block_log2);
uint32_t GetTiledAddressUpperBound2D(uint32_t right, uint32_t bottom, uint32_t pitch,
                                     uint32_t bytes_per_block_log2);

}  // namespace texture_util
}  // namespace graphics
}  // namespace quor
