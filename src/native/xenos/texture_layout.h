// Where the console's GPU keeps a texture: formats, mip chains and tiled addressing. Pure.
//
// These are functions of the SDK, hence the namespace. The Android host imports them from the run
// time; the Windows host carries its own copy of all but TextureExtent::Calculate and lzcnt.
#pragma once

#include <cstdint>

namespace quor {

// Leading zero bits; 32 for 0.
uint8_t lzcnt(uint32_t value);

namespace graphics {
namespace xenos {

enum class TextureFormat : uint32_t {
  k_1_REVERSE = 0,
  k_1 = 1,
  k_8 = 2,
  k_1_5_5_5 = 3,
  k_5_6_5 = 4,
  k_6_5_5 = 5,
  k_8_8_8_8 = 6,
  k_2_10_10_10 = 7,
  k_8_A = 8,
  k_8_B = 9,
  k_8_8 = 10,
  k_Cr_Y1_Cb_Y0_REP = 11,
  k_Y1_Cr_Y0_Cb_REP = 12,
  k_16_16_EDRAM = 13,
  k_8_8_8_8_A = 14,
  k_4_4_4_4 = 15,
  k_10_11_11 = 16,
  k_11_11_10 = 17,
  k_DXT1 = 18,
  k_DXT2_3 = 19,
  k_DXT4_5 = 20,
  k_16_16_16_16_EDRAM = 21,
  k_24_8 = 22,
  k_24_8_FLOAT = 23,
  k_16 = 24,
  k_16_16 = 25,
  k_16_16_16_16 = 26,
  k_16_EXPAND = 27,
  k_16_16_EXPAND = 28,
  k_16_16_16_16_EXPAND = 29,
  k_16_FLOAT = 30,
  k_16_16_FLOAT = 31,
  k_16_16_16_16_FLOAT = 32,
  k_32 = 33,
  k_32_32 = 34,
  k_32_32_32_32 = 35,
  k_32_FLOAT = 36,
  k_32_32_FLOAT = 37,
  k_32_32_32_32_FLOAT = 38,
  k_32_AS_8 = 39,
  k_32_AS_8_8 = 40,
  k_16_MPEG = 41,
  k_16_16_MPEG = 42,
  k_8_INTERLACED = 43,
  k_32_AS_8_INTERLACED = 44,
  k_32_AS_8_8_INTERLACED = 45,
  k_16_INTERLACED = 46,
  k_16_MPEG_INTERLACED = 47,
  k_16_16_MPEG_INTERLACED = 48,
  k_DXN = 49,
  k_8_8_8_8_AS_16_16_16_16 = 50,
  k_DXT1_AS_16_16_16_16 = 51,
  k_DXT2_3_AS_16_16_16_16 = 52,
  k_DXT4_5_AS_16_16_16_16 = 53,
  k_2_10_10_10_AS_16_16_16_16 = 54,
  k_10_11_11_AS_16_16_16_16 = 55,
  k_11_11_10_AS_16_16_16_16 = 56,
  k_32_32_32_FLOAT = 57,
  k_DXT3A = 58,
  k_DXT5A = 59,
  k_CTX1 = 60,
  k_DXT3A_AS_1_1_1_1 = 61,
  k_8_8_8_8_GAMMA_EDRAM = 62,
  k_2_10_10_10_FLOAT_EDRAM = 63,
};

enum class Endian : uint32_t { kNone, k8in16, k8in32, k16in32 };
enum class DataDimension : uint32_t { k1D, k2D, k3D, kCube };

// A texture fetch constant, as host-order words.
struct gpu_texture_fetch_t {
  uint32_t dword[6];

  bool IsTexture() const { return Field(0, 0, 2) == 2; }
  uint32_t Pitch() const { return Field(0, 22, 9) * 32; }  // Texels.
  bool Tiled() const { return Field(0, 31, 1) != 0; }
  TextureFormat Format() const { return TextureFormat{Field(1, 0, 6)}; }
  Endian Endianness() const { return Endian{Field(1, 6, 2)}; }
  bool Stacked() const { return Field(1, 10, 1) != 0; }
  uint32_t BaseAddress() const { return Field(1, 12, 20) << 12; }
  uint32_t Swizzle() const { return Field(3, 1, 12); }
  uint32_t MinMipLevel() const { return Field(4, 2, 4); }
  uint32_t MaxMipLevel() const { return Field(4, 6, 4); }
  DataDimension Dimension() const { return DataDimension{Field(5, 9, 2)}; }
  bool PackedMips() const { return Field(5, 11, 1) != 0; }
  uint32_t MipAddress() const { return Field(5, 12, 20) << 12; }

  uint32_t Field(int word, int first, int count) const {
    return (dword[word] >> first) & ((1u << count) - 1);
  }
};

}  // namespace xenos

struct FormatInfo {
  enum class Kind : uint32_t { kResolvable, kUncompressed, kCompressed };

  xenos::TextureFormat format;
  const char* name;
  Kind kind;
  uint32_t block_width;
  uint32_t block_height;
  uint32_t bits_per_pixel;

  // 0 for the two formats of one bit per texel.
  uint32_t bytes_per_block() const { return block_width * block_height * bits_per_pixel / 8; }

  // `format` is below 64. Never null.
  static const FormatInfo* Get(uint32_t format);
  static const FormatInfo* Get(xenos::TextureFormat format) {
    return Get(static_cast<uint32_t>(format));
  }
};

struct TextureInfo;

// The size of one mip level.
struct TextureExtent {
  uint32_t pitch;          // Texels.
  uint32_t height;         // Texels.
  uint32_t block_width;    // Visible blocks per row.
  uint32_t block_height;   // Visible block rows.
  uint32_t block_pitch_h;  // Blocks from one row to the next.
  uint32_t block_pitch_v;  // Block rows from one slice to the next.
  uint32_t depth;          // Slices.

  // A level above 0. In guest memory, a tiled 2D level takes whole 4 KiB pages.
  static TextureExtent Calculate(const FormatInfo* format, uint32_t width, uint32_t height,
                                 uint32_t depth, bool tiled, bool is_guest);
  static TextureExtent Calculate(const TextureInfo* info, bool is_guest);
};

// A decoded fetch constant. `is_guest` asks for the layout in guest memory, where the levels
// above 0 are padded to powers of two.
struct TextureInfo {
  // The base or mip size of a texture that takes 4 GiB or more.
  static constexpr uint32_t kSizeTooLarge = 0xFFFFFFFF;

  xenos::TextureFormat format;
  xenos::Endian endianness;
  xenos::DataDimension dimension;  // Never k1D: such a texture is a 2D one of height 1.
  uint32_t width_minus_1;
  uint32_t height_minus_1;
  uint32_t depth_minus_1;
  uint32_t pitch;  // Texels.
  uint32_t mip_min_level;
  uint32_t mip_max_level;  // 0 without a mip address.
  bool is_stacked;
  bool is_tiled;
  bool has_packed_mips;
  uint32_t base_address;  // 0 when level 0 is not used.
  uint32_t base_size;
  uint32_t mip_address;  // Of level 1.
  uint32_t mip_size;     // Meaningless without a mip address; leaves out the packed tail.
  TextureExtent extent;  // Of level 0.

  uint32_t width() const { return width_minus_1 + 1; }
  uint32_t height() const { return height_minus_1 + 1; }
  uint32_t depth() const { return depth_minus_1 + 1; }
  const FormatInfo* format_info() const { return FormatInfo::Get(format); }

  // True for every input: the caller validates the constant.
  static bool Prepare(const xenos::gpu_texture_fetch_t& fetch, TextureInfo* out);

  uint32_t GetMaxMipLevels() const;
  TextureExtent GetMipExtent(uint32_t mip, bool is_guest) const;
  // The level's address, or 0 when it has none, and its position in its tile, in blocks.
  uint32_t GetMipLocation(uint32_t mip, uint32_t* offset_x, uint32_t* offset_y,
                          bool is_guest) const;
};

// Byte offsets of blocks in tiled memory. Positions, `pitch` and `height` count blocks.
namespace texture_util {

uint32_t GetTiledOffset2D(int32_t x, int32_t y, uint32_t pitch, uint32_t bytes_per_block_log2);
uint32_t GetTiledOffset3D(int32_t x, int32_t y, int32_t z, uint32_t pitch, uint32_t height,
                          uint32_t bytes_per_block_log2);
// A byte count that covers every block left of `right` and above `bottom`.
uint32_t GetTiledAddressUpperBound2D(uint32_t right, uint32_t bottom, uint32_t pitch,
                                     uint32_t bytes_per_block_log2);

}  // namespace texture_util
}  // namespace graphics
}  // namespace quor
