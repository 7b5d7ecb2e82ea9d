// Rows of blocks out of tiled and linear memory, and big-endian arrays, against plain arithmetic.
#include <gmock/gmock.h>

#include <random>
#include <vector>

#include "native/xenos/byte_swap.h"
#include "native/xenos/untile.h"
#include "standin/game/formats/texture_tiler.h"

namespace sarn::native {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes RandomBytes(size_t size, uint32_t seed) {
  std::minstd_rand random(seed);
  Bytes bytes(size);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
  return bytes;
}

// Every length up to 70 units, from and to addresses that are not aligned.
TEST(CopySwapped, ReversesEachUnitOfEveryLength) {
  constexpr size_t kUnits = 70, kMisalignment = 3;
  for (const size_t unit : {2, 4}) {
    const Bytes source = RandomBytes(kUnits * unit + kMisalignment, 1);
    for (size_t units = 0; units <= kUnits; ++units) {
      const std::span<const uint8_t> from(source.data() + kMisalignment, units * unit);
      Bytes target(source.size() + 1, 0xEE), expected = target;
      (unit == 4 ? CopySwapped<uint32_t> : CopySwapped<uint16_t>)(from, target.data() + 1);
      for (size_t at = 0; at < from.size(); ++at) expected[1 + at] = from[at ^ (unit - 1)];
      EXPECT_EQ(target, expected) << units << " units of " << unit;
    }
  }
}

// A level of a surface of 96 x 128 blocks, three tiles across and four down; packed mips lie
// inside a tile like this.
struct LevelCase {
  uint32_t left, top, columns, rows;
};

constexpr uint32_t kPitch = 96, kSurfaceRows = 128;
constexpr uint32_t kTileEdge = 32;

class RowReading : public testing::Test {
 protected:
  // What Read() gives for rows [first, first + count) of the level, in host order.
  static Bytes Expected(game::TextureFormat format, bool tiled, const LevelCase& level,
                        std::span<const uint8_t> stored, game::Endian endian, uint32_t first,
                        uint32_t count) {
    constexpr uint32_t kFlips[] = {0, 1, 3, 2};
    const game::TextureTiler tiler(
        {.format = format, .width = kPitch, .height = kSurfaceRows, .tiled = tiled});
    const uint32_t block = game::BlockOf(format).bytes;
    Bytes bytes;
    for (uint32_t row = first; row < first + count; ++row) {
      for (uint32_t column = 0; column < level.columns; ++column) {
        const uint32_t at = tiler.BlockOffset(0, level.left + column, level.top + row);
        for (uint32_t i = 0; i < block; ++i) {
          const bool stored_here = at + block <= stored.size();
          bytes.push_back(stored_here ? stored[at + (i ^ kFlips[static_cast<uint32_t>(endian)])]
                                      : 0);
        }
      }
    }
    return bytes;
  }

  static Bytes Read(game::TextureFormat format, bool tiled, const LevelCase& level,
                    std::span<const uint8_t> stored, game::Endian endian, uint32_t first,
                    uint32_t count) {
    const TextureStorage storage = {
        .block_bytes_log2 = static_cast<uint32_t>(std::countr_zero(game::BlockOf(format).bytes)),
        .tiled = tiled,
        .rows_per_slice = kSurfaceRows};
    const StoredLevel stored_level = {.bytes = stored.size(),
                                      .left = level.left,
                                      .top = level.top,
                                      .columns = level.columns,
                                      .rows = level.rows,
                                      .pitch = kPitch};
    const RowReader reader(storage, stored_level, stored, static_cast<GuestEndian>(endian));
    Bytes bytes(reader.RowBytes() * count);
    reader.Read(first, count, 0, bytes.data(), reader.RowBytes());
    return bytes;
  }
};

TEST_F(RowReading, GivesEachBlockOfALevelWhereverItStartsAndHoweverItIsRead) {
  constexpr game::TextureFormat kFormats[] = {game::TextureFormat::k8888,
                                              game::TextureFormat::k16161616,
                                              game::TextureFormat::k32323232Float};
  constexpr LevelCase kLevels[] = {
      {0, 0, kPitch, kSurfaceRows},
      {8, 0, 64, 40},    // Starts inside a tile.
      {0, 8, 96, 60},    // Its rows of tiles begin 8 rows into the level's tiles.
      {0, 16, 64, 16},   // Within one row of tiles.
      {40, 20, 56, 90},  // Both.
  };
  constexpr uint32_t kPieceRows = 7;
  for (const game::TextureFormat format : kFormats) {
    const Bytes surface =
        RandomBytes(size_t{kPitch} * kSurfaceRows * game::BlockOf(format).bytes, 2);
    for (const bool tiled : {true, false}) {
      for (const LevelCase& level : kLevels) {
        for (const game::Endian endian : {game::Endian::kNone, game::Endian::k8In16,
                                          game::Endian::k8In32, game::Endian::k16In32}) {
          SCOPED_TRACE(testing::Message() << "format " << static_cast<uint32_t>(format) << " tiled "
                                          << tiled << " level at " << level.left << "," << level.top
                                          << " endian " << static_cast<uint32_t>(endian));
          EXPECT_EQ(Read(format, tiled, level, surface, endian, 0, level.rows),
                    Expected(format, tiled, level, surface, endian, 0, level.rows));
          for (uint32_t first = 0; first < level.rows; first += kPieceRows) {
            const uint32_t count = std::min(kPieceRows, level.rows - first);
            ASSERT_EQ(Read(format, tiled, level, surface, endian, first, count),
                      Expected(format, tiled, level, surface, endian, first, count))
                << "rows from " << first;
          }
        }
      }
    }
  }
}

// Tiles are stored a row of tiles after another, so memory that ends after a whole row of them,
// or inside the next, holds whole tiles; those it lacks read as zeros.
TEST_F(RowReading, ReadsNothingBeyondItsBytes) {
  constexpr game::TextureFormat kFormat = game::TextureFormat::k8888;
  constexpr size_t kTileBytes = kTileEdge * kTileEdge * 4;
  const Bytes surface = RandomBytes(size_t{kPitch} * kSurfaceRows * 4, 3);
  constexpr LevelCase kLevel = {0, 0, kPitch, kSurfaceRows};
  for (const size_t tiles : {3, 6, 4, 11, 12}) {
    SCOPED_TRACE(testing::Message() << tiles << " tiles");
    const std::span<const uint8_t> stored(surface.data(), tiles * kTileBytes);
    EXPECT_EQ(Read(kFormat, true, kLevel, stored, game::Endian::k8In32, 0, kLevel.rows),
              Expected(kFormat, true, kLevel, stored, game::Endian::k8In32, 0, kLevel.rows));
  }
}

}  // namespace
}  // namespace sarn::native
