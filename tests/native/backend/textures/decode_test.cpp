/*
 * Checks the texture decoder and the texture hash against memory that the game's encoder has laid
 * out. Store makes up the blocks of a texture, writes them through the tiler and keeps the plain
 * bytes; Run decodes the matching fetch constant into decoded_, and a test compares the two. Where
 * a round trip would settle nothing, as with widened formats, level starts or swizzles, the
 * expected values are written out by hand. decoded_ holds the result of the latest Run, so a test
 * has to look at it before decoding again. The later tests cover refused constants, the bytes that
 * a hash notices, and random constants.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <random>
#include <vector>

#include "native/backend/watch/guest_hash.h"
#include "native/xenos/texture_decode.h"
#include "standin/game/formats/texture_tiler.h"
#include "tests/native/backend/support/guest_heap.h"

namespace sarn::native {
namespace {

using enum game::TextureFormat;
using enum rhi::RenderFormat;
using Bytes = std::vector<uint8_t>;
using testing::ElementsAreArray;

constexpr game::Endian kEndians[] = {game::Endian::kNone, game::Endian::k8In16,
                                     game::Endian::k8In32, game::Endian::k16In32};

// A texture of random blocks, stored by the game's encoder.
struct Stored {
  TextureFetch fetch;
  // Level 0 comes first. These are the bytes before tiling and swapping, so a copied format must
  // decode to exactly them.
  std::vector<Bytes> levels;  // Tightly packed, in host order.
};

class Decode : public testing::Test {
 protected:
  // With every_block empty the blocks are random; otherwise its bytes repeat from the start of
  // each level, so it should hold one whole block. Depth is not halved from level to level here.
  Stored Store(const game::TextureDesc& desc, const Bytes& every_block = {}) {
    const game::TextureTiler tiler(desc);
    const uint32_t base = guest_.Allocate(tiler.BaseBytes());
    // A texture of one level has no mip memory, and its fetch constant gets the mip address 0.
    const uint32_t mips = desc.levels > 1 ? guest_.Allocate(tiler.MipBytes()) : 0;
    Stored stored = {TextureFetch::FromWords(tiler.Fetch(base, mips).words), {}};
    for (uint32_t level = 0; level < desc.levels; ++level) {
      Bytes& bytes =
          stored.levels.emplace_back(tiler.BlocksAcross(level) * tiler.BlocksDown(level) *
                                     desc.depth * game::BlockOf(desc.format).bytes);
      for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = every_block.empty() ? random_() : every_block[i % every_block.size()];
      }
      // The tiler finds the level's place itself, so it is handed the start of the base or of the
      // whole mip memory, not the start of the level.
      tiler.WriteLevel(memory_.From(level == 0 ? base : mips).data(), level, bytes.data());
    }
    return stored;
  }

  bool Run(const TextureFetch& fetch) { return DecodeGuestTexture(memory_, fetch, decoded_); }

  // The bound is tested first, so that a result that is too short fails the test and std::equal
  // does not run past its end. The level has to exist: callers compare mip_count beforehand.
  bool LevelIs(uint32_t level, const Bytes& expected) const {
    const size_t offset = decoded_.mips[level].offset;
    return offset + expected.size() <= decoded_.data.size() &&
           std::equal(expected.begin(), expected.end(), decoded_.data.begin() + offset);
  }

  // Builds a fetch constant for an address without allocating or writing there, which lets a test
  // point at memory of its own layout or at the very end of guest memory.
  static TextureFetch FetchAt(const game::TextureDesc& desc, uint32_t base, uint32_t mips = 0) {
    return TextureFetch::FromWords(game::TextureTiler(desc).Fetch(base, mips).words);
  }

  test::GuestHeap guest_;
  PhysicalMemory memory_ = PhysicalMemory::OfRuntime();
  // It has its default seed, and a new fixture is made for each test, so a failure comes back with
  // the same bytes.
  std::minstd_rand random_;
  DecodedTexture decoded_;
};

TEST_F(Decode, CopiedFormatsComeBackAsEncodedInEveryLayoutAndEndianMode) {
  constexpr std::pair<game::TextureFormat, rhi::RenderFormat> kFormats[] = {
      {k8, R8_UNORM},
      {k8888, R8G8B8A8_UNORM},
      {k88, R8G8_UNORM},
      {kDxt1, BC1_UNORM},
      {kDxt23, BC2_UNORM},
      {kDxt45, BC3_UNORM},
      {k16, R16_UNORM},
      {k1616, R16G16_UNORM},
      {k16Expand, R16_FLOAT},
      {k1616Expand, R16G16_FLOAT},
      {k16161616Expand, R16G16B16A16_FLOAT},
      {k16Float, R16_FLOAT},
      {k1616Float, R16G16_FLOAT},
      {k16161616Float, R16G16B16A16_FLOAT},
      {k32Float, R32_FLOAT},
      {k3232Float, R32G32_FLOAT},
      {k32323232Float, R32G32B32A32_FLOAT},
      {kDxn, BC5_UNORM},
      {k8888As16161616, R8G8B8A8_UNORM},
      {kDxt1As16161616, BC1_UNORM},
      {kDxt23As16161616, BC2_UNORM},
      {kDxt45As16161616, BC3_UNORM},
      {kDxt5A, BC4_UNORM},
      {k8888GammaEdram, R8G8B8A8_UNORM},
  };
  for (const auto& [guest, host] : kFormats) {
    for (const game::Endian endian : kEndians) {
      for (const bool tiled : {true, false}) {
        SCOPED_TRACE(testing::Message() << int(guest) << " endian " << int(endian) << " " << tiled);
        // Two whole tiles and a part across, one and a part down.
        const uint32_t edge = game::BlockOf(guest).edge;
        const Stored stored = Store({guest, 76 * edge, 37 * edge, 1, 1, endian, tiled});
        ASSERT_TRUE(Run(stored.fetch));
        EXPECT_EQ(decoded_.format, host);
        // Comparing whole vectors also checks the size: padding from the tiles would make the
        // result too long.
        EXPECT_TRUE(decoded_.data == stored.levels[0]);
      }
    }
  }
}

// Fields are taken from the lowest bits up, scaled to the full range and rounded down. In the
// second case the bytes 0x23, 0x84 are 0x8423, with the fields 3, 33 and 16: 3 * 255 / 31 is 24,
// 33 * 255 / 63 is 133 and 16 * 255 / 31 is 131. A format without alpha gets 255.
TEST_F(Decode, PackedFormatsAreWidened) {
  struct Case {
    game::TextureFormat format;
    Bytes texel;
    rhi::RenderFormat host;
    Bytes expected;
    // A depth of 2 makes the texture a volume. The same 16-bit texel then keeps its full values as
    // UNORM, where a 2D texture gets SNORM with the values halved: 0x0103 becomes 0x81, and 1
    // becomes 0.
    uint32_t depth = 1;
  };
  const Case kCases[] = {
      {k565, {0x00, 0xF8}, R8G8B8A8_UNORM, {0, 0, 255, 255}},
      // 3, 33 and 16 of 31, 63 and 31.
      {k565, {0x23, 0x84}, R8G8B8A8_UNORM, {24, 133, 131, 255}},
      {k1555, {0x3F, 0xC0}, R8G8B8A8_UNORM, {255, 8, 131, 255}},
      {k1555, {0x00, 0x7C}, R8G8B8A8_UNORM, {0, 0, 255, 0}},
      {k4444, {0x21, 0xF3}, R8G8B8A8_UNORM, {17, 34, 51, 255}},
      // 1023, 1, 512 and 2 become 65535, 64, 32799 and 43690, and in 2D half of that.
      {k2101010,
       {0xFF, 7, 0, 0xA0},
       R16G16B16A16_SNORM,
       {0xFF, 0x7F, 32, 0, 0x0F, 0x40, 0x55, 0x55}},
      {k2101010As16161616,
       {0xFF, 7, 0, 0xA0},
       R16G16B16A16_UNORM,
       {0xFF, 0xFF, 64, 0, 0x1F, 0x80, 0xAA, 0xAA},
       2},
      {k16161616,
       {0xFF, 0xFF, 1, 0, 3, 1, 0, 0x80},
       R16G16B16A16_SNORM,
       {0xFF, 0x7F, 0, 0, 0x81, 0, 0, 0x40}},
      {k16161616,
       {0xFF, 0xFF, 1, 0, 3, 1, 0, 0x80},
       R16G16B16A16_UNORM,
       {0xFF, 0xFF, 1, 0, 3, 1, 0, 0x80},
       2},
  };
  for (const Case& test : kCases) {
    for (const game::Endian endian : kEndians) {
      SCOPED_TRACE(testing::Message() << int(test.format) << " endian " << int(endian));
      ASSERT_TRUE(Run(Store({test.format, 40, 3, test.depth, 1, endian}, test.texel).fetch));
      EXPECT_EQ(decoded_.format, test.host);
      Bytes expected;
      // All texels are alike, so this proves the conversion and the size but not the place of a
      // texel. The copied formats, with their random blocks, cover the layout.
      for (uint32_t i = 0; i < 40 * 3 * test.depth; ++i) {
        expected.insert(expected.end(), test.expected.begin(), test.expected.end());
      }
      EXPECT_TRUE(decoded_.data == expected);
    }
  }
}

TEST_F(Decode, MipChainsPackedOrNot) {
  struct Case {
    game::TextureFormat format;
    // The decoded chain ends before a side would drop below one block. 128 x 32 stops at 4 x 1,
    // its sixth level; a 256 x 256 DXT1 texture stops at 4 x 4, its seventh. 100 x 60, whose sides
    // are not powers of two, gives its base level alone.
    uint32_t width, height, stored_levels, decoded_levels;
  };
  constexpr Case kCases[] = {
      {k8888, 64, 64, 7, 7},    {k8888, 128, 32, 8, 6}, {k8888, 32, 128, 8, 6},
      {k8888, 16, 16, 1, 1},    {k8888, 128, 16, 1, 1}, {kDxt1, 256, 256, 9, 7},
      {kDxt45, 512, 64, 10, 5}, {k8888, 100, 60, 3, 1}, {k8888, 64, 64, 3, 3},
  };
  for (const Case& test : kCases) {
    for (const auto& [packed, tiled] :
         {std::pair(false, true), {true, true}, {false, false}, {true, false}}) {
      SCOPED_TRACE(testing::Message() << test.width << "x" << test.height << " packed " << packed
                                      << " tiled " << tiled);
      const Stored stored = Store({.format = test.format,
                                   .width = test.width,
                                   .height = test.height,
                                   .levels = test.stored_levels,
                                   .tiled = tiled,
                                   .packed_mips = packed});
      ASSERT_TRUE(Run(stored.fetch));
      // This must stop the test on failure, because the loop below indexes both lists of levels by
      // this count.
      ASSERT_EQ(decoded_.mip_count, test.decoded_levels);
      for (uint32_t level = 0; level < decoded_.mip_count; ++level) {
        EXPECT_EQ(decoded_.mips[level].width, test.width >> level);
        // Levels start at multiples of 16 bytes in the decoded data, so small ones have gaps
        // between them. That is why levels are compared one by one here and not as a whole vector.
        EXPECT_EQ(decoded_.mips[level].offset % 16, 0u);
        EXPECT_TRUE(LevelIs(level, stored.levels[level])) << "level " << level;
      }
    }
  }
}

TEST_F(Decode, EveryLevelOfAChainHasBytesOfItsOwn) {
  // Where levels 1 and up start, after the mip address. Each is padded to whole tiles of 32 x 32
  // blocks; a tiled one also takes whole 4 KiB pages, since a page holds four tiles of one-byte
  // blocks, or two of two-byte blocks, interleaved: a 32 x 32 level of one-byte blocks holds 1 KiB
  // but reaches 2.5 KiB into its page. The packed tail takes one start.
  struct Case {
    game::TextureFormat format;
    uint32_t width, height;
    bool tiled, packed;
    // Entry i belongs to level i + 1. Entries must ascend, and equal ones mark the levels of a
    // packed tail.
    std::vector<uint32_t> starts;
  };
  // For DXT1 at 128 x 128, level 1 has 16 x 16 blocks; padded to 32 x 32 blocks of 8 bytes it
  // takes 8192 bytes, which is where level 2 starts. Linear k8 at 64 x 64 needs 1024 bytes a
  // level, and the tiled one a page of 4096.
  const Case kCases[] = {
      {k8, 64, 64, true, false, {0, 4096, 8192, 12288, 16384, 20480}},
      {k8, 128, 64, true, false, {0, 4096, 8192, 12288, 16384, 20480}},
      {k8, 64, 64, true, true, {0, 4096, 4096, 4096, 4096, 4096}},
      {k8, 64, 64, false, false, {0, 1024, 2048, 3072, 4096, 5120}},
      {k16, 64, 64, true, false, {0, 4096, 8192, 12288, 16384, 20480}},
      {k88, 64, 64, true, true, {0, 4096, 4096, 4096, 4096, 4096}},
      {k88, 64, 64, false, false, {0, 2048, 4096, 6144, 8192, 10240}},
      {k8888, 64, 64, true, false, {0, 4096, 8192, 12288, 16384, 20480}},
      {k8888, 64, 64, false, true, {0, 4096, 4096, 4096, 4096, 4096}},
      {kDxt1, 128, 128, true, false, {0, 8192, 16384, 24576, 32768}},
      {kDxt1, 128, 128, false, false, {0, 8192, 16384, 24576, 32768}},
      {kDxt45, 128, 128, true, true, {0, 16384, 32768, 32768, 32768}},
      {kDxt45, 128, 128, false, false, {0, 16384, 32768, 49152, 65536}},
  };
  constexpr uint32_t kBaseBytes = 64 << 10, kMipBytes = 128 << 10;
  for (const Case& test : kCases) {
    SCOPED_TRACE(testing::Message() << int(test.format) << " " << test.width << "x" << test.height
                                    << " tiled " << test.tiled << " packed " << test.packed);
    const game::TextureDesc desc = {.format = test.format,
                                    .width = test.width,
                                    .height = test.height,
                                    .levels = static_cast<uint32_t>(test.starts.size() + 1),
                                    .tiled = test.tiled,
                                    .packed_mips = test.packed};
    // Every byte of a level's place holds the level's number; a tail holds its first level's.
    const auto number = [&](uint32_t level) {
      if (level == 0) return uint8_t{0x80};
      // The search stops at the first equal start, so the levels of a tail share one number. With
      // the starts 0, 4096, 4096 and so on, levels 2 to 6 all get 2.
      const auto first = std::ranges::find(test.starts, test.starts[level - 1]);
      return static_cast<uint8_t>(1 + (first - test.starts.begin()));
    };
    const uint32_t base = guest_.Allocate(kBaseBytes), mips = guest_.Allocate(kMipBytes);
    std::ranges::fill(memory_.From(base).first(kBaseBytes), number(0));
    for (uint32_t level = 1; level < desc.levels; ++level) {
      const uint32_t start = test.starts[level - 1];
      // upper_bound steps over equal starts, so a tail's range runs on to the end of the mip
      // memory, and filling it again for its later levels writes the same number. The last level's
      // padding is filled like the level itself.
      const auto next = std::ranges::upper_bound(test.starts, start);
      const uint32_t end = next == test.starts.end() ? kMipBytes : *next;
      std::ranges::fill(memory_.From(mips + start).first(end - start), number(level));
    }
    const game::TextureTiler tiler(desc);
    ASSERT_TRUE(Run(FetchAt(desc, base, mips)));
    ASSERT_EQ(decoded_.mip_count, desc.levels);
    for (uint32_t level = 0; level < desc.levels; ++level) {
      // A level read from a neighbour's place would bring back the wrong number. Levels within one
      // tail look alike here; the random bytes of the encoded round below tell them apart.
      const Bytes expected(
          tiler.BlocksAcross(level) * tiler.BlocksDown(level) * game::BlockOf(test.format).bytes,
          number(level));
      EXPECT_TRUE(LevelIs(level, expected)) << "level " << level;
    }

    // The game's encoder puts them there too, and its levels survive one another.
    for (const game::Endian endian : kEndians) {
      game::TextureDesc swapped = desc;
      swapped.endian = endian;
      // Store writes the levels in ascending order. If two places overlapped, the later level
      // would spoil the earlier one, and the comparison would show it.
      const Stored stored = Store(swapped);
      ASSERT_TRUE(Run(stored.fetch));
      for (uint32_t level = 0; level < desc.levels; ++level) {
        EXPECT_TRUE(LevelIs(level, stored.levels[level]))
            << "encoded level " << level << " endian " << int(endian);
      }
    }
  }
}

TEST_F(Decode, VolumesReachTheirLastSlice) {
  for (const game::TextureFormat format : {k8, k88, k8888, kDxt1}) {
    for (const bool tiled : {true, false}) {
      // 48 x 40 x 5 is a volume whose slices are not whole tiles of 32 x 32 and whose depth is
      // odd. The full comparison below reaches the last byte of slice 4.
      for (const auto& [width, height, depth] : {std::array{16u, 16u, 16u}, {48u, 40u, 5u}}) {
        SCOPED_TRACE(testing::Message() << int(format) << " " << width << " tiled " << tiled);
        const Stored stored = Store({format, width, height, depth, 1, game::Endian::k8In16, tiled});
        ASSERT_TRUE(Run(stored.fetch));
        EXPECT_TRUE(decoded_.is_3d);
        EXPECT_EQ(decoded_.depth, depth);
        EXPECT_TRUE(decoded_.data == stored.levels[0]);
      }
    }
  }
}

// The texture cache decodes into upload memory, which it never reads, and hashes on the way. There
// the rows pass through buffers, converted or not, and are copied out.
TEST_F(Decode, WrittenElsewhereTheBytesAreTheSameAndAreSeenInOrder) {
  struct Case {
    game::TextureDesc desc;
    Bytes texel;      // Of every block; random ones when empty.
    Bytes converted;  // What every texel becomes, when it is converted.
  };
  // The first texture takes 2048 * 2080 * 4 = 17039360 bytes, just above 16 MiB. The second is
  // 1300 texels wide, which is 40 tiles and 20 texels, and its pieces end after rows 25 and 50,
  // away from the tile edge at 32.
  const Case kCases[] = {
      // Above 16 MiB, and rows that pass in pieces of 16.
      {{k8888, 2048, 2080}},
      // Rows in pieces of 25, which end inside a row of tiles, with part of a tile across.
      {{k565, 1300, 70, 1, 1, game::Endian::k8In16}, {0x23, 0x84}, {24, 133, 131, 255}},
      {{k16161616, 600, 40},
       {0xFF, 0xFF, 1, 0, 3, 1, 0, 0x80},
       {0xFF, 0x7F, 0, 0, 0x81, 0, 0, 0x40}},
      // Levels of 4 bytes and 1, with a gap between them.
      {{.format = k8, .width = 64, .height = 64, .levels = 7, .tiled = false}},
      {{k8, 48, 40, 5, 1, game::Endian::k8In16}},
  };
  struct Seen final : DecodeObserver {
    // The pieces are joined as they arrive, so a piece that is missing, repeated or out of order
    // makes the whole differ.
    void Decoded(std::span<const uint8_t> bytes) override {
      all.insert(all.end(), bytes.begin(), bytes.end());
    }
    Bytes all;
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(testing::Message() << int(test.desc.format) << " " << test.desc.width);
    const Stored stored = Store(test.desc, test.texel);
    ASSERT_TRUE(Run(stored.fetch));
    // The later checks only compare two ways of decoding with each other, so the converted texels
    // are first held against the values written by hand. Cases without such values skip the loop.
    for (size_t at = 0; !test.converted.empty() && at < decoded_.data.size();
         at += test.converted.size()) {
      ASSERT_TRUE(std::equal(test.converted.begin(), test.converted.end(), &decoded_.data[at]));
    }

    TextureDecoder decoder;
    DecodedTexture layout;
    // Prepare has to come first: it fills in the layout and settles the byte count by which the
    // destination is sized.
    ASSERT_TRUE(decoder.Prepare(memory_, stored.fetch, layout));
    // The filling is not zero, so that bytes Write leaves out show up, the gaps between levels
    // among them.
    Bytes written(decoder.bytes(), 0xAA);
    Seen seen;
    decoder.Write(written.data(), &seen);
    EXPECT_TRUE(written == decoded_.data);
    EXPECT_TRUE(seen.all == decoded_.data);
    EXPECT_EQ(layout.format, decoded_.format);
  }
}

TEST_F(Decode, SizesAreWholeBlocksAndATrailingHalfUnitIsNotSwapped) {
  ASSERT_TRUE(Run(Store({kDxt1, 30, 30}).fetch));
  EXPECT_EQ(std::pair(decoded_.width, decoded_.height), std::pair(32u, 32u));

  const uint32_t address = guest_.Store(Bytes{1, 2, 3, 4, 5, 6, 7, 8});
  // Seven bytes hold one whole unit of four, which is reversed, and three bytes over. Those come
  // back as 5, 6, 7 although the eighth byte is there in memory; swapping them as a full unit
  // would give 8, 7, 6.
  ASSERT_TRUE(Run(FetchAt({k8, 7, 1, 1, 1, game::Endian::k8In32, false}, address)));
  EXPECT_THAT(decoded_.data, ElementsAreArray({4, 3, 2, 1, 5, 6, 7}));
}

TEST_F(Decode, SelectorsOfMissingChannelsReadTheLastOne) {
  using enum rhi::RenderSwizzle;
  // Selectors are octal digits, the lowest for red. 06402 reads 2, 0, 4, 6 and gives B, R, ZERO,
  // ONE, so 6 counts as one, just as 5 does. k565 has no fourth channel, and selector 3 falls back
  // to its third.
  const std::tuple<game::TextureFormat, uint32_t, rhi::RenderComponentMapping> kCases[] = {
      {k8888, 03210, {R, G, B, A}}, {k8888, 06402, {B, R, ZERO, ONE}}, {k565, 03210, {R, G, B, B}},
      {kDxn, 03210, {R, G, G, G}},  {k8, 05210, {R, R, R, ONE}},
  };
  for (const auto& [format, selectors, expected] : kCases) {
    ASSERT_TRUE(Run(Store({.format = format, .swizzle = selectors}).fetch));
    EXPECT_EQ(decoded_.swizzle, expected) << int(format);
  }
}

TEST_F(Decode, RefusesWhatItCannotRead) {
  constexpr uint32_t kBase = 0x100000, kEnd = PhysicalMemory::kSize;
  const auto with = [](TextureFetch fetch, int word, uint32_t value) {
    fetch.dword[word] = value;
    return fetch;
  };
  const TextureFetch plain = FetchAt({k8888, 64, 64}, kBase);
  // Word 5 at zero makes the texture one-dimensional, and word 2 is then its width less one: 8191
  // is the widest that passes, and 8192 is refused below.
  const TextureFetch line = with(plain, 5, 0);
  EXPECT_TRUE(Run(plain));
  EXPECT_TRUE(Run(with(line, 2, 8191)));
  // 64 x 64 texels of 4 bytes take 16384 bytes and end exactly where memory ends, which is still
  // allowed.
  EXPECT_TRUE(Run(FetchAt({k8888, 64, 64}, kEnd - 16384)));

  // Several of these are refused by size alone. 4096 x 4128 x 4 is 512 KiB above 64 MiB. 64 x 33
  // would fit in 12288 bytes as plain rows, but padded to 64 rows it takes 16384. The second level
  // of the last one needs 16384 bytes where 4096 are left.
  const std::pair<const char*, TextureFetch> kRefused[] = {
      {"a vertex fetch", with(plain, 0, 3)},
      {"no address", with(plain, 1, 0xFFF)},
      {"depth", FetchAt({k248, 64, 64}, kBase)},
      {"one bit a texel", with(plain, 1, kBase | 1)},
      {"a cube", with(plain, 5, 3 << 9)},
      {"stacked", with(plain, 1, plain.dword[1] | 1 << 10)},
      {"too wide", with(line, 2, 8192)},
      {"above 64 MiB", FetchAt({k8888, 4096, 4128}, kBase)},
      {"4 GiB, which is 0 in 32 bits", FetchAt({k8888, 1024, 1024, 1024}, kBase)},
      {"its last tile leaves memory", FetchAt({k8888, 64, 33}, kEnd - 12288)},
      {"its mips leave memory", FetchAt({k8888, 128, 128, 1, 2}, kBase, kEnd - 4096)},
  };
  for (const auto& [what, fetch] : kRefused) EXPECT_FALSE(Run(fetch)) << what;
}

TEST_F(Decode, TheHashNoticesAChangeOfTheLastBlockOfEveryLevel) {
  const game::TextureDesc kTextures[] = {
      {k8888, 1280, 720},
      {k8, 20, 20},
      {k8888, 16, 16, 16},
      {.width = 64, .height = 64, .levels = 7, .packed_mips = true},
      {.width = 32, .height = 32, .levels = 6, .packed_mips = true},
      {.format = kDxt1, .width = 128, .height = 128, .levels = 6},
  };
  for (const game::TextureDesc& desc : kTextures) {
    const game::TextureTiler tiler(desc);
    const TextureFetch fetch = Store(desc).fetch;
    const TextureRanges ranges = GuestTextureRanges(fetch).value();
    EXPECT_LE(ranges.base.bytes, tiler.BaseBytes());
    for (uint32_t level = 0; level < desc.levels; ++level) {
      // Taken again for each level, since the changes made for earlier levels stay in memory.
      const uint64_t before = HashGuestTexture(memory_, ranges, HashDepth::kFull);
      // The last block of the texture proper, not of its padding: for 20 x 20 it is the one at 19,
      // 19, inside a padded tile. The offset counts from the base address for level 0 and from the
      // mip address for the others.
      const uint32_t offset = tiler.BlockOffset(level, tiler.BlocksAcross(level) - 1,
                                                tiler.BlocksDown(level) - 1, desc.depth - 1);
      ++memory_.From(level == 0 ? fetch.BaseAddress() : fetch.MipAddress())[offset];
      EXPECT_NE(HashGuestTexture(memory_, ranges, HashDepth::kFull), before)
          << desc.width << "x" << desc.height << " level " << level;
    }
  }
}

// The pieces are 256 bytes long; the first starts at 0 and the last ends with the range. Their
// starts are (1048576 - 256) / 15 = 69888 bytes apart, so 69887 lies in a gap and 69888 opens the
// second piece.
TEST_F(Decode, SpotChecksReadSixteenEvenPieces) {
  const uint32_t address = guest_.Allocate(1 << 20);
  const TextureRanges ranges = {{address, 1 << 20}, {}};
  const auto is_seen = [&](uint32_t offset) {
    const uint64_t before = HashGuestTexture(memory_, ranges, HashDepth::kSampled);
    ++memory_.From(address)[offset];
    return HashGuestTexture(memory_, ranges, HashDepth::kSampled) != before;
  };
  EXPECT_TRUE(is_seen(255));
  EXPECT_FALSE(is_seen(256));
  EXPECT_FALSE(is_seen(69887));
  EXPECT_TRUE(is_seen(69888));
  EXPECT_TRUE(is_seen((1 << 20) - 1));
}

// Memory of its own, so that a sanitizer guards both ends.
TEST_F(Decode, RandomFetchConstantsStayInsideGuestMemory) {
  const std::unique_ptr<uint8_t, decltype(&std::free)> block(
      static_cast<uint8_t*>(std::calloc(PhysicalMemory::kSize, 1)), std::free);
  const PhysicalMemory memory(block.get());
  std::mt19937 random;
  // Keeps the low 12 bits and the top three, and puts the address into one of the last 256 pages.
  // With at most 1 MiB left behind it, a texture that is measured too small soon reads past the
  // block.
  const auto near_the_end = [&](uint32_t word) {
    return (word & 0xE0000FFF) | (PhysicalMemory::kSize - 4096 * (1 + random() % 256));
  };
  int decoded = 0;
  for (int round = 0; round < 20000; ++round) {
    TextureFetch fetch;
    for (uint32_t& word : fetch.dword) word = random();
    // The low two bits are the type, and 2 is a texture. Any other type would be refused at once.
    fetch.dword[0] = (fetch.dword[0] & ~3u) | 2;
    fetch.dword[1] = near_the_end(fetch.dword[1]);
    fetch.dword[5] = near_the_end(fetch.dword[5]);
    if (round % 4 != 0) {
      // Wholly random words hardly ever describe a texture that fits, or one with mips.
      fetch.dword[0] &= 0x81FFFFFF;
      fetch.dword[2] &= 0x00C7E07F;
      // Both fields hold a size less one, so this gives sides that are powers of two from 1 to
      // 128. Other sides can lose their mips, as 100 x 60 does above.
      if (round % 2) fetch.dword[2] = ((1 << random() % 8) - 1) | ((1 << random() % 8) - 1) << 13;
      // Clears the lowest mip level, which sits in bits 2 to 5.
      fetch.dword[4] &= ~0x3Cu;
    }
    decoded += DecodeGuestTexture(memory, fetch, decoded_);
    SampleGuest(memory, fetch.BaseAddress(), random());
    if (const std::optional<TextureRanges> ranges = GuestTextureRanges(fetch)) {
      HashGuestTexture(memory, *ranges, HashDepth::kSampled);
      HashGuestTexture(memory, *ranges, HashDepth::kFull);
    }
  }
  // Without this floor the test would also pass if nearly all constants were refused and hardly
  // any memory was read.
  EXPECT_GT(decoded, 1000);
}

}  // namespace
}  // namespace sarn::native
