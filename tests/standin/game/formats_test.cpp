#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "native/xenos/texture_layout.h"
#include "standin/game/formats/texture_tiler.h"
#include "standin/game/formats/vertex_packer.h"

namespace game {
namespace {

using quor::graphics::TextureInfo;
namespace texture_util = quor::graphics::texture_util;

// Two distant bases, so that an offset applied to the wrong one of the two cannot give the right
// address by chance.
constexpr uint32_t kBase = 0x01000000, kMips = 0x08000000;

// Computes where the host expects a block, with x, y and z counted in blocks. The offset of the
// level within a packed mip tail is added before the address is formed.
uint32_t HostAddress(const TextureInfo& info, uint32_t level, uint32_t x, uint32_t y, uint32_t z) {
  uint32_t left = 0, top = 0;
  const uint32_t start = info.GetMipLocation(level, &left, &top, true);
  const quor::graphics::TextureExtent extent = info.GetMipExtent(level, true);
  const uint32_t pitch = extent.block_pitch_h, rows = extent.block_pitch_v;
  // The base-two logarithm of the block size, which must be a power of two: 8 bytes give a shift
  // of 3.
  const uint32_t shift = std::countr_zero(info.format_info()->bytes_per_block());
  x += left;
  y += top;
  if (!info.is_tiled) return start + (((z * rows + y) * pitch + x) << shift);
  return start + (info.depth() > 1 ? texture_util::GetTiledOffset3D(x, y, z, pitch, rows, shift)
                                   : texture_util::GetTiledOffset2D(x, y, pitch, shift));
}

void ExpectHostFindsEveryBlock(const TextureDesc& desc) {
  const TextureTiler tiler(desc);
  TextureInfo info;
  // Goes through the raw fetch constant, so the fields packed by the tiler are tested along with
  // its offsets.
  TextureInfo::Prepare(std::bit_cast<quor::graphics::xenos::gpu_texture_fetch_t>(
                           tiler.Fetch(kBase, desc.levels > 1 ? kMips : 0)),
                       &info);
  for (uint32_t level = 0; level < desc.levels; ++level) {
    const uint32_t across = tiler.BlocksAcross(level), down = tiler.BlocksDown(level);
    for (uint32_t i = 0; i < across * down * desc.depth; ++i) {
      // Splits a running index into coordinates, x fastest. With 4 across and 3 down, 17 gives x =
      // 1, y = 4 % 3 = 1 and z = 4 / 3 = 1.
      const uint32_t x = i % across, y = i / across % down, z = i / across / down;
      const uint32_t offset = tiler.BlockOffset(level, x, y, z);
      ASSERT_EQ((level ? kMips : kBase) + offset, HostAddress(info, level, x, y, z))
          << "level " << level << " at " << x << "," << y << "," << z;
      // The sizes are what a caller would allocate, so the start of each block has to lie within
      // them.
      ASSERT_LT(offset, level ? tiler.MipBytes() : tiler.BaseBytes());
    }
  }
}

TEST(GameTiler, AgreesWithTheHostsLayout) {
  using enum TextureFormat;
  const TextureDesc shapes[] = {
      {.width = 150, .height = 70},
      {.width = 128, .height = 64, .levels = 7},
      {.width = 128, .height = 128, .levels = 8, .packed_mips = true},
      {.width = 256, .height = 64, .levels = 7, .packed_mips = true},
      {.width = 32, .height = 128, .levels = 6, .packed_mips = true},
      {.width = 16, .height = 16, .levels = 3, .packed_mips = true},
      {.width = 40, .height = 36, .depth = 9},
  };
  // Taken by value, because the loops below overwrite the format and the tiling.
  for (TextureDesc desc : shapes) {
    for (const TextureFormat format : {k8, k565, k8888, kDxt1, kDxt45, k32323232Float}) {
      for (const bool tiled : {true, false}) {
        desc.format = format;
        desc.tiled = tiled;
        SCOPED_TRACE(testing::Message() << desc.width << "x" << desc.height << " format "
                                        << static_cast<int>(format) << " tiled " << tiled);
        ExpectHostFindsEveryBlock(desc);
      }
    }
  }
}

TEST(GameTiler, SwapsBytesByEndianMode) {
  const std::pair<Endian, std::vector<uint8_t>> cases[] = {{Endian::kNone, {1, 2, 3, 4}},
                                                           {Endian::k8In16, {2, 1, 4, 3}},
                                                           {Endian::k8In32, {4, 3, 2, 1}},
                                                           {Endian::k16In32, {3, 4, 1, 2}}};
  for (const auto& [endian, expected] : cases) {
    // The unswapped bytes are 1, 2, 3, 4, so the expected lists show directly where each mode
    // moves them.
    const uint32_t texel = Texel8888(1, 2, 3, 4);
    std::vector<uint8_t> stored(4);
    TextureTiler({.endian = endian}).WriteLevel(stored.data(), 0, &texel);
    EXPECT_EQ(stored, expected);
  }
}

TEST(GameVertexPacker, WritesKnownBytes) {
  using enum VertexType;
  // Bytes are listed in big-endian order. For kColor w comes first: 0.4 * 255 = 102, then x = 255,
  // y = 51 and z = 0. For kUDec3N x takes the lowest ten bits and w the top two, so 1, 0, 1, 1
  // packs to 0xFFF003FF. In kShort2N -1 becomes -32767, which is 0x8001.
  const struct {
    VertexType type;
    float x, y, z, w;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {kFloat2, 1, -2, 0, 0, {0x3F, 0x80, 0, 0, 0xC0, 0, 0, 0}},
      {kHalf4, 1, -2.5f, 0x1p-24f, 65504, {0x3C, 0, 0xC1, 0, 0, 1, 0x7B, 0xFF}},
      {kUInt1, 258, 0, 0, 0, {0, 0, 1, 2}},
      {kShort2, -2, 5, 0, 0, {0xFF, 0xFE, 0, 5}},
      {kShort2N, -1, 1, 0, 0, {0x80, 1, 0x7F, 0xFF}},
      {kUByte4, 4, 3, 2, 1, {1, 2, 3, 4}},
      {kColor, 1, 0.2f, 0, 0.4f, {102, 255, 51, 0}},
      {kUDec3N, 1, 0, 1, 1, {0xFF, 0xF0, 0x03, 0xFF}},
      {kDec4N, -1, 1, 0, -1, {0xC0, 0x07, 0xFE, 0x01}},
  };
  for (const auto& each : cases) {
    // The buffer has exactly the size reported for the type, so comparing the vectors checks
    // SizeOf as well.
    std::vector<uint8_t> bytes(VertexPacker::SizeOf(each.type));
    VertexPacker(bytes.data()).Put(each.type, each.x, each.y, each.z, each.w);
    EXPECT_EQ(bytes, each.bytes) << std::hex << static_cast<uint32_t>(each.type);
  }
}

}  // namespace
}  // namespace game
