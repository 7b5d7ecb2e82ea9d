// Where the console's GPU keeps a texture, as the run time works it out: formats, the extents of
// mip levels, where each level lies and the tiled addressing of blocks. Pure functions on plain
// records; texture_layout.cpp puts the kit's entry points in front of them.
#pragma once

#include <array>
#include <cstdint>

namespace quor::layout {

struct Format {
  uint32_t number;
  const char* name;
  uint32_t kind;  // 0 resolvable, 1 uncompressed, 2 compressed.
  uint32_t block_width;
  uint32_t block_height;
  uint32_t bits_per_texel;

  // 0 for the formats of one bit per texel.
  uint32_t BytesPerBlock() const { return block_width * block_height * bits_per_texel / 8; }
};

// `number` is below 64.
const Format& FormatOf(uint32_t number);

// The size of one level, in the order of the kit's record.
struct Extent {
  uint32_t pitch;          // Texels.
  uint32_t height;         // Texels.
  uint32_t block_width;    // Visible blocks per row.
  uint32_t block_height;   // Visible block rows.
  uint32_t block_pitch_h;  // Blocks from one row to the next.
  uint32_t block_pitch_v;  // Block rows from one slice to the next.
  uint32_t depth;          // Slices.
};

// Rows and slices padded to 32 blocks; a size of 0 counts as 1. In guest memory a tiled level of
// one slice takes whole 4 KiB pages, so that the next level does not start among its tiles.
Extent LevelExtent(const Format& format, uint32_t width, uint32_t height, uint32_t depth,
                   bool tiled, bool is_guest);

// A decoded fetch constant, in the order of the kit's record.
struct Texture {
  uint32_t format;
  uint32_t endianness;
  uint32_t dimension;  // 1 2D (also for a 1D constant), 2 3D, 3 cube.
  uint32_t width_minus_1;
  uint32_t height_minus_1;
  uint32_t depth_minus_1;
  uint32_t pitch;  // Texels.
  uint32_t mip_min_level;
  uint32_t mip_max_level;
  bool is_stacked;
  bool is_tiled;
  bool has_packed_mips;
  uint32_t base_address;
  uint32_t base_size;
  uint32_t mip_address;
  uint32_t mip_size;
  Extent extent;  // Of level 0.

  uint32_t Width() const { return width_minus_1 + 1; }
  uint32_t Height() const { return height_minus_1 + 1; }
  uint32_t Depth() const { return depth_minus_1 + 1; }
};

// Level 0's extent: at least the constant's pitch wide, with the visible width of the texture.
Extent BaseExtent(const Texture& texture);

Texture Decode(const std::array<uint32_t, 6>& fetch);
uint32_t MaxMipLevels(const Texture& texture);
Extent MipExtent(const Texture& texture, uint32_t mip, bool is_guest);
// The level's address, 0 when it has none, and its place in the packed tail, in blocks.
uint32_t MipLocation(const Texture& texture, uint32_t mip, uint32_t& offset_x, uint32_t& offset_y,
                     bool is_guest);

// Byte offsets of blocks in tiled memory; positions, pitch and height count blocks.
uint32_t TiledOffset2D(int32_t x, int32_t y, uint32_t pitch, uint32_t bytes_per_block_log2);
uint32_t TiledOffset3D(int32_t x, int32_t y, int32_t z, uint32_t pitch, uint32_t height,
                       uint32_t bytes_per_block_log2);
uint32_t TiledUpperBound2D(uint32_t right, uint32_t bottom, uint32_t pitch,
                           uint32_t bytes_per_block_log2);

}  // namespace quor::layout
