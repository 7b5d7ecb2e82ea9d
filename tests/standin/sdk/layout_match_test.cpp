// The Windows host carries its own copy of the kit's texture layout; the run time has another.
// Both must answer alike for any fetch constant.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "native/xenos/texture_layout.h"
#include "standin/sdk/src/graphics/layout.h"

namespace quor::graphics {
namespace {

// Each pair of Fields overloads flattens the two copies' structs into plain numbers in one common
// order, so that a mismatch prints both lists. Position alone links the values: a field added or
// moved in one overload needs the same change in its partner.
std::vector<uint32_t> Fields(const TextureExtent& e) {
  return {e.pitch,         e.height,        e.block_width, e.block_height,
          e.block_pitch_h, e.block_pitch_v, e.depth};
}

std::vector<uint32_t> Fields(const layout::Extent& e) {
  return {e.pitch,         e.height,        e.block_width, e.block_height,
          e.block_pitch_h, e.block_pitch_v, e.depth};
}

std::vector<uint32_t> Fields(const TextureInfo& t) {
  std::vector<uint32_t> fields = {static_cast<uint32_t>(t.format),
                                  static_cast<uint32_t>(t.endianness),
                                  static_cast<uint32_t>(t.dimension),
                                  t.width_minus_1,
                                  t.height_minus_1,
                                  t.depth_minus_1,
                                  t.pitch,
                                  t.mip_min_level,
                                  t.mip_max_level,
                                  t.is_stacked,
                                  t.is_tiled,
                                  t.has_packed_mips,
                                  t.base_address,
                                  t.base_size,
                                  t.mip_address,
                                  t.mip_size};
  for (const uint32_t word : Fields(t.extent)) fields.push_back(word);
  return fields;
}

std::vector<uint32_t> Fields(const layout::Texture& t) {
  std::vector<uint32_t> fields = {
      t.format,         t.endianness,    t.dimension,   t.width_minus_1,
      t.height_minus_1, t.depth_minus_1, t.pitch,       t.mip_min_level,
      t.mip_max_level,  t.is_stacked,    t.is_tiled,    t.has_packed_mips,
      t.base_address,   t.base_size,     t.mip_address, t.mip_size};
  for (const uint32_t word : Fields(t.extent)) fields.push_back(word);
  return fields;
}

TEST(HostTextureLayout, HasTheFormatTableOfTheRunTime) {
  // Covers every value of the six-bit format field. Get has to return an entry for each of them,
  // as the result is dereferenced without a check.
  for (uint32_t format = 0; format < 64; ++format) {
    const FormatInfo& host = *FormatInfo::Get(format);
    const layout::Format& own = layout::FormatOf(format);
    EXPECT_EQ(static_cast<uint32_t>(host.format), own.number);
    EXPECT_STREQ(host.name, own.name);
    EXPECT_EQ(static_cast<uint32_t>(host.kind), own.kind) << own.name;
    EXPECT_EQ(host.block_width, own.block_width) << own.name;
    EXPECT_EQ(host.block_height, own.block_height) << own.name;
    EXPECT_EQ(host.bits_per_pixel, own.bits_per_texel) << own.name;
  }
}

// Random constants of the formats that callers accept, with sizes, levels and addresses that reach
// the packed tail, the page padding of tiled levels and mip chains starting at the base.
TEST(HostTextureLayout, DecodesAndLocatesEveryLevelAsTheRunTimeDoes) {
  // A fixed seed repeats the same constants in each run, so the index in a failure message finds
  // the case again. The operands of | may be evaluated in any order, so another compiler can draw
  // a different series.
  std::mt19937 random(20261229);
  const auto pick = [&random](uint32_t count) { return static_cast<uint32_t>(random() % count); };
  int compared = 0;
  for (int i = 0; i < 20000; ++i) {
    uint32_t format = pick(64);
    while (layout::FormatOf(format).bits_per_texel < 8) format = pick(64);
    // One size in four is wholly random bits. The others keep the fields at bits 0, 13 and 26
    // below 256, 256 and 8, which makes small textures frequent; 63 | 31 << 13, for one, is 64 by
    // 32 when read as a 2D size.
    const uint32_t size = pick(4) == 0 ? static_cast<uint32_t>(random())
                                       : pick(256) | pick(256) << 13 | pick(8) << 26;
    const uint32_t base = pick(8) == 0 ? 0 : pick(0x20000) << 12;
    // About 1/4 of the constants get no mip address, 3/16 share the base address and 9/16 draw one
    // of their own. The shift by 12 gives page-aligned addresses below 512 MiB and leaves the low
    // 12 bits to the other fields.
    const uint32_t mips = pick(4) == 0 ? 0 : pick(4) == 0 ? base : pick(0x20000) << 12;
    const std::array<uint32_t, 6> fetch = {2 | pick(512) << 22 | pick(2) << 31,
                                           base | format | pick(4) << 6 | pick(2) << 10,
                                           size,
                                           static_cast<uint32_t>(random()),
                                           pick(16) << 2 | pick(16) << 6,
                                           mips | pick(2) << 11 | pick(4) << 9};

    TextureInfo host;
    TextureInfo::Prepare({{fetch[0], fetch[1], fetch[2], fetch[3], fetch[4], fetch[5]}}, &host);
    const layout::Texture own = layout::Decode(fetch);
    // The host's copy saturates a size of 4 GiB or more, where the kit's wraps around.
    if (host.base_size == TextureInfo::kSizeTooLarge ||
        host.mip_size == TextureInfo::kSizeTooLarge) {
      continue;
    }
    ASSERT_EQ(Fields(host), Fields(own)) << "constant " << i;
    ASSERT_EQ(host.GetMaxMipLevels(), layout::MaxMipLevels(own)) << "constant " << i;
    // Levels 0 to 2 are compared even when the constant ends sooner, so both copies must also
    // agree on levels past the last one. That makes at least 3 * 2 = 6 comparisons for each
    // constant that gets here.
    for (uint32_t mip = 0; mip <= std::max(own.mip_max_level, 2u); ++mip) {
      for (const bool is_guest : {true, false}) {
        ASSERT_EQ(Fields(host.GetMipExtent(mip, is_guest)),
                  Fields(layout::MipExtent(own, mip, is_guest)))
            << "constant " << i << ", level " << mip;
        // Both start zeroed, so an offset that one copy writes and the other leaves alone shows up
        // as a difference unless it is 0.
        std::array<uint32_t, 3> host_place{}, own_place{};
        host_place[0] = host.GetMipLocation(mip, &host_place[1], &host_place[2], is_guest);
        own_place[0] = layout::MipLocation(own, mip, own_place[1], own_place[2], is_guest);
        ASSERT_EQ(host_place, own_place) << "constant " << i << ", level " << mip;
        ++compared;
      }
    }
  }
  // Notices if the skip above drops too many constants: with none skipped, 20000 of them give at
  // least 120000 comparisons.
  EXPECT_GT(compared, 80000);
}

TEST(HostTextureLayout, AddressesTiledBlocksAsTheRunTimeDoes) {
  std::mt19937 random(7);
  for (int i = 0; i < 200000; ++i) {
    // Runs from -64 to 4095. The remainder is made signed before 64 is taken off, which keeps the
    // subtraction out of unsigned arithmetic.
    const int32_t x = static_cast<int32_t>(random() % 4160) - 64;
    const int32_t y = static_cast<int32_t>(random() % 4160) - 64;
    const int32_t z = static_cast<int32_t>(random() % 64);
    // Pitch and height are not rounded to any block or tile size and can be 0, so the copies have
    // to agree on such values too.
    const uint32_t pitch = random() % 4096, height = random() % 4096, s = random() % 5;
    ASSERT_EQ(texture_util::GetTiledOffset2D(x, y, pitch, s), layout::TiledOffset2D(x, y, pitch, s))
        << x << ", " << y << ", pitch " << pitch << ", " << s;
    // Negative coordinates are compared for the 2D offset only.
    if (x >= 0 && y >= 0) {
      ASSERT_EQ(texture_util::GetTiledOffset3D(x, y, z, pitch, height, s),
                layout::TiledOffset3D(x, y, z, pitch, height, s))
          << x << ", " << y << ", " << z << ", pitch " << pitch << ", height " << height;
      ASSERT_EQ(texture_util::GetTiledAddressUpperBound2D(x, y, pitch, s),
                layout::TiledUpperBound2D(x, y, pitch, s))
          << x << ", " << y << ", pitch " << pitch << ", " << s;
    }
  }
}

}  // namespace
}  // namespace quor::graphics
