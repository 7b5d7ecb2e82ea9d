/*
 * Checks how a texture's fetch words turn into sizes and addresses, and how blocks are ordered
 * inside tiled memory. Prepare packs a readable Fetch into the six words and has TextureInfo
 * decode them, and Locate asks the result where a mip level begins. The expected sizes are written
 * as products of pitch, rows and bytes per block, or as whole tiles. The last test works on the
 * tiling functions directly, without a TextureInfo.
 */
#include "native/xenos/texture_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace quor::graphics {
namespace {

using namespace texture_util;
using Location = std::array<uint32_t, 3>;  // Address, x, y.

constexpr uint32_t kBase = 0x100000;
constexpr uint32_t kMips = 0x800000;
constexpr uint32_t kRgba8 = 6, kDxt1 = 18, kRgba32F = 38;
constexpr uint32_t kTileBytes = 32 * 32 * 4;

// Each size is stored less one, so 8192 just fits the 13 bits of width as 8191. Height starts at
// bit 13 and depth at bit 26.
constexpr uint32_t Size2D(uint32_t width, uint32_t height, uint32_t depth = 1) {
  return (width - 1) | (height - 1) << 13 | (depth - 1) << 26;
}

struct Fetch {
  uint32_t size;
  uint32_t format = kRgba8;
  uint32_t dimension = 1;
  uint32_t stacked = 0;
  uint32_t pitch = 0;
  uint32_t lowest = 0;
  uint32_t highest = 0;
  uint32_t packed = 0;
  uint32_t mips = kMips;
};

TextureInfo Prepare(const Fetch& f) {
  TextureInfo info;
  // The fields are simply combined with OR, which works because the low 12 bits of both addresses
  // are clear. The pitch is given in texels and stored in units of 32.
  TextureInfo::Prepare(
      {{2 | f.pitch / 32 << 22, kBase | f.stacked << 10 | f.format, f.size, 0,
        f.lowest << 2 | f.highest << 6, f.mips | f.packed << 11 | f.dimension << 9}},
      &info);
  return info;
}

Location Locate(const TextureInfo& info, uint32_t mip) {
  Location location;
  location[0] = info.GetMipLocation(mip, &location[1], &location[2], true);
  return location;
}

TEST(TextureLayout, DecodesTheSizeByDimension) {
  // A depth counts for dimension 1 only when the texture is stacked, so the same kind of size word
  // gives 1 and then 4. Dimension 2 packs its sizes as 11, 11 and 10 bits. Dimension 0 is reported
  // as 1.
  const std::pair<Fetch, Location> cases[] = {
      {{.size = 299, .dimension = 0}, {300, 1, 1}},
      {{.size = Size2D(8192, 5, 4)}, {8192, 5, 1}},
      {{.size = Size2D(7, 5, 4), .stacked = 1}, {7, 5, 4}},
      {{.size = 2047 | 4 << 11 | 1023u << 22, .dimension = 2}, {2048, 5, 1024}},
      {{.size = Size2D(16, 16, 6), .dimension = 3}, {16, 16, 6}},
  };
  for (const auto& [fetch, size] : cases) {
    const TextureInfo info = Prepare(fetch);
    EXPECT_EQ((Location{info.width(), info.height(), info.depth()}), size);
    EXPECT_EQ(static_cast<uint32_t>(info.dimension), std::max(fetch.dimension, 1u));
  }
  EXPECT_EQ(Prepare({.size = Size2D(1, 1)}).GetMaxMipLevels(), 1u);
  EXPECT_EQ(Prepare({.size = Size2D(3, 8192)}).GetMaxMipLevels(), 14u);
}

TEST(TextureLayout, SizesTheBaseAndTheMipChain) {
  using Layout = std::array<uint32_t, 4>;  // Base size, mip address, mip size, highest level.
  constexpr uint32_t kTooLarge = 0xFFFFFFFF;
  // The pitch is rounded up to 32 blocks, so 40 texels take 64, while the 10 rows stay 10. For
  // kDxt1 a pitch of 256 texels is 64 blocks, and 10 rows need 3 rows of blocks. With highest = 3,
  // levels 1 and 2 fill a tile each and level 3 adds only its 8 rows. With lowest = 1 there is no
  // base level, and its address serves the mips.
  const std::pair<Fetch, Layout> cases[] = {
      {{.size = Size2D(40, 10)}, {64 * 10 * 4, 0, 0, 0}},
      {{.size = Size2D(40, 10), .format = kDxt1, .pitch = 256}, {64 * 3 * 8, 0, 0, 0}},
      {{.size = Size2D(64, 64), .highest = 3},
       {4 * kTileBytes, kMips, 2 * kTileBytes + 32 * 8 * 4, 3}},
      {{.size = Size2D(64, 64), .highest = 6, .packed = 1}, {4 * kTileBytes, kMips, kTileBytes, 6}},
      {{.size = Size2D(64, 64), .highest = 1, .mips = 0}, {4 * kTileBytes, 0, kTileBytes, 0}},
      {{.size = Size2D(64, 64), .highest = 5, .mips = kBase}, {4 * kTileBytes, 0, 0, 0}},
      {{.size = Size2D(64, 64), .lowest = 1, .mips = 0}, {0, kBase, kTileBytes, 1}},
      // 64 GiB and 16 GiB, which 32 bits would take for 0.
      {{.size = Size2D(8192, 8192, 64), .format = kRgba32F, .stacked = 1, .highest = 1},
       {kTooLarge, kMips, kTooLarge, 1}},
  };
  for (const auto& [fetch, layout] : cases) {
    const TextureInfo info = Prepare(fetch);
    EXPECT_EQ((Layout{info.base_size, info.mip_address, info.mip_size, info.mip_max_level}),
              layout);
  }
}

TEST(TextureLayout, LocatesMipLevels) {
  const TextureInfo square = Prepare({.size = Size2D(64, 64), .highest = 6, .packed = 1});
  EXPECT_EQ(Locate(square, 0), (Location{kBase, 0, 0}));
  EXPECT_EQ(Locate(square, 1), (Location{kMips, 0, 0}));
  EXPECT_EQ(Locate(square, 2), (Location{kMips + kTileBytes, 16, 0}));
  EXPECT_EQ(Locate(square, 3), (Location{kMips + kTileBytes, 8, 0}));
  EXPECT_EQ(Locate(square, 5), (Location{kMips + kTileBytes, 0, 8}));
  EXPECT_EQ(Locate(Prepare({.size = Size2D(16, 16), .packed = 1}), 0), (Location{kBase, 16, 0}));
  // The position is in blocks: level 1 is 64 by 16 texels and sits 16 texels down, which is 4
  // blocks.
  EXPECT_EQ(
      Locate(Prepare({.size = Size2D(128, 32), .format = kDxt1, .highest = 2, .packed = 1}), 1),
      (Location{kMips, 0, 4}));
  // Level 1 takes four tiles and level 2 one, so level 3 starts after five.
  EXPECT_EQ(Locate(Prepare({.size = Size2D(100, 100), .highest = 4}), 3),
            (Location{kMips + 5 * kTileBytes, 0, 0}));
  EXPECT_EQ(Locate(Prepare({.size = Size2D(64, 64), .highest = 4, .mips = 0}), 2), Location{});
}

// Takes a copy to sort. Sorted offsets must then be 0, 1, 2 and so on times the block size, so a
// duplicate, a gap or an offset past the end all fail.
void ExpectEveryBlockOnce(std::vector<uint32_t> offsets, uint32_t log2_bytes) {
  std::ranges::sort(offsets);
  for (uint32_t i = 0; i < offsets.size(); ++i) ASSERT_EQ(offsets[i], i << log2_bytes);
}

TEST(TextureLayout, TilingIsAPermutation) {
  EXPECT_EQ(GetTiledOffset2D(1, 0, 32, 2), 4u);
  EXPECT_EQ(GetTiledOffset2D(0, 1, 32, 2), 16u);
  EXPECT_EQ(GetTiledOffset2D(0, 16, 32, 2), 2048u);
  EXPECT_EQ(GetTiledAddressUpperBound2D(0, 64, 64, 2), 0u);
  for (uint32_t s = 0; s <= 4; ++s) {
    std::vector<uint32_t> surface, volume;
    for (int i = 0; i < 64 * 64; ++i) surface.push_back(GetTiledOffset2D(i % 64, i / 64, 64, s));
    for (int i = 0; i < 64 * 32 * 8; ++i) {
      // A slice has 64 * 32 = 2048 blocks, so the index splits into x, y and one of 8 slices. The
      // sides are multiples of 32, which lets whole tiles fill the range without holes.
      volume.push_back(GetTiledOffset3D(i % 64, i / 64 % 32, i / 2048, 64, 32, s));
    }
    ExpectEveryBlockOnce(surface, s);
    ExpectEveryBlockOnce(volume, s);
    EXPECT_EQ(GetTiledAddressUpperBound2D(64, 64, 64, s), 4096u << s);
  }
}

}  // namespace
}  // namespace quor::graphics
