// The kit's texture-layout entry points, which the Android host imports: the records as the kit
// lays them out, and the functions by the names and parameters that the host links against.
#pragma once

#include <cstdint>

namespace quor {

// Leading zero bits; 32 for 0.
uint8_t lzcnt(uint32_t value);

namespace graphics {
namespace xenos {

enum class TextureFormat : uint32_t {};
enum class Endian : uint32_t {};
enum class DataDimension : uint32_t {};

struct gpu_texture_fetch_t {
  uint32_t dword[6];
};

}  // namespace xenos

struct FormatInfo {
  xenos::TextureFormat format;
  const char* name;
  uint32_t kind;
  uint32_t block_width;
  uint32_t block_height;
  uint32_t bits_per_pixel;

  static const FormatInfo* Get(uint32_t format);
};

struct TextureInfo;

struct TextureExtent {
  uint32_t pitch;
  uint32_t height;
  uint32_t block_width;
  uint32_t block_height;
  uint32_t block_pitch_h;
  uint32_t block_pitch_v;
  uint32_t depth;

  static TextureExtent Calculate(const FormatInfo* format, uint32_t width, uint32_t height,
                                 uint32_t depth, bool tiled, bool is_guest);
  static TextureExtent Calculate(const TextureInfo* info, bool is_guest);
};

struct TextureInfo {
  xenos::TextureFormat format;
  xenos::Endian endianness;
  xenos::DataDimension dimension;
  uint32_t width_minus_1;
  uint32_t height_minus_1;
  uint32_t depth_minus_1;
  uint32_t pitch;
  uint32_t mip_min_level;
  uint32_t mip_max_level;
  bool is_stacked;
  bool is_tiled;
  bool has_packed_mips;
  uint32_t base_address;
  uint32_t base_size;
  uint32_t mip_address;
  uint32_t mip_size;
  TextureExtent extent;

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
