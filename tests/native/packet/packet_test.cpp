/*
 * Checks the parts that record what a draw reads: byte arenas, runs of used constants, the index
 * scan, the hash of the draw's data and the copy of its geometry. The hash and copy tests share a
 * fixture that fills a block of guest memory with big-endian indices and patterned vertex bytes.
 * Each of their cases starts from the same indexed draw and changes a few fields, so its result
 * shows the effect of that change.
 */
#include <gmock/gmock.h>

#include <cstdlib>

#include "native/packet/draw_data.h"
#include "native/packet/frame_packet.h"

namespace sarn::native {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using Bytes = std::vector<uint8_t>;

TEST(FramePacket, ArenasKeepTheirBytesAndStorageAndEndAtTheFenceBit) {
  FramePacket packet;
  EXPECT_EQ(packet.arena.Append(Bytes{1, 2, 3}), 0u);
  // Growing by the whole capacity cannot fit behind the three bytes, so the storage has to be
  // enlarged and the bytes must survive it.
  packet.arena.Grow(packet.arena.capacity());
  EXPECT_EQ(packet.fence_arena.Append(Bytes{9, 8}), 0u);
  EXPECT_THAT(packet.Bytes(1, 2), ElementsAre(2, 3));
  // The top bit of an offset selects the fence arena and the rest is the position in it, so this
  // reads 8 and not 2.
  EXPECT_THAT(packet.Bytes(kFenceArenaBit | 1, 1), ElementsAre(8));
  EXPECT_TRUE(packet.Bytes(kFenceArenaBit | 1, 2).empty());
  // Offset plus length would wrap to 0 here, so a bounds check on the plain sum would let it
  // through.
  EXPECT_TRUE(packet.Bytes(1, UINT64_MAX).empty());
  // Two bytes are in use: 2 + 0x7FFFFFFE ends exactly at 0x80000000, where offsets would run into
  // the fence bit.
  EXPECT_TRUE(packet.fence_arena.HasRoom(0x7FFFFFFE));
  EXPECT_FALSE(packet.fence_arena.HasRoom(0x7FFFFFFF));

  const uint8_t* storage = packet.arena.data();
  FramePacket recycled = std::move(packet);
  EXPECT_EQ(packet.arena.capacity(), 0u);
  recycled.Clear();
  // Clear keeps the storage, so a recycled packet hands out the same address again.
  EXPECT_EQ(recycled.arena.Grow(16), storage);
}

TEST(ConstantUse, BridgesGapsOfUpToTwoConstants) {
  const struct {
    std::array<uint64_t, 4> bits;
    // One more than the highest constant used, whatever the gaps: bits 0 and 4 give 5. Bits 0 to 2
    // and 5 leave a gap of two, which is bridged into {0, 6}; the gap of three between 0 and 4
    // stays. A run may cross from one word into the next, as 63 and 64 do.
    uint32_t count;
    std::vector<ConstantUse::Run> runs;
  } cases[] = {
      {{}, 0, {}},
      {{0b100111}, 6, {{0, 6}}},
      {{0b10001}, 5, {{0, 1}, {4, 1}}},
      {{1ull << 63, 1, 0, 1ull << 63}, 256, {{63, 2}, {255, 1}}},
  };
  for (const auto& expected : cases) {
    const ConstantUse use = ConstantUse::FromBitmap(expected.bits);
    EXPECT_EQ(use.count, expected.count);
    EXPECT_EQ(use.runs, expected.runs);
  }
}

TEST(ScanIndices, SkipsTheRestartIndexOfItsWidth) {
  // Indices are big-endian and the end of the range is exclusive: 256, restart and 7 give 7 to
  // 257.
  EXPECT_EQ(ScanIndices(Bytes{1, 0, 0xFF, 0xFF, 0, 7}, false), (VertexRange{7, 257}));
  EXPECT_EQ(ScanIndices(Bytes{0xFF, 0xFE}, false), (VertexRange{0xFFFE, 0xFFFF}));
  // In 32 bits 0xFFFF is an ordinary index; only 0xFFFFFFFF restarts.
  EXPECT_EQ(ScanIndices(Bytes{0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 3}, true),
            (VertexRange{3, 0x10000}));
  EXPECT_TRUE(ScanIndices(Bytes(4, 0xFF), false).empty());
  EXPECT_TRUE(ScanIndices(Bytes(4, 0xFF), true).empty());
}

// 4096 bytes of 12-byte vertices after an offset of 8, and the indices 12, restart, 90, 10, in
// 16 bits and in 32.
class DrawData : public testing::Test {
 protected:
  static constexpr uint32_t kVertices = 0x10000;
  static constexpr uint32_t kIndices = 0x20000;
  static constexpr uint32_t kIndices32 = 0x30000;
  using Change = void (*)(DrawCommand&);

  DrawData() {
    // i * 7 alone would repeat every 256 bytes. The added i / 256 makes the blocks differ, so data
    // read from the wrong block shows.
    for (uint32_t i = 0; i < 4096; ++i) block_[kVertices + i] = i * 7 + i / 256;
    std::ranges::copy(Bytes{0, 0, 0, 12, 0xFF, 0xFF, 0, 90, 0, 10}, block_ + kIndices);
    std::ranges::copy(
        Bytes{0, 0, 0, 0, 0, 0, 0, 12, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 90, 0, 0, 0, 10},
        block_ + kIndices32);
  }
  ~DrawData() override { std::free(block_); }

  // Start 1 skips the first index, and the base of -3 turns 12, 90 and 10 into the vertices 9, 87
  // and 7. The draw thus spans 7 to 87, which is 81 vertices, and the ten index bytes are just
  // enough.
  static DrawCommand IndexedDraw(Change change = [](DrawCommand&) {}) {
    DrawCommand draw;
    draw.indexed = true;
    draw.base_vertex = -3;
    draw.start = 1;
    draw.count = 4;
    draw.ib_address = kIndices;
    draw.ib_size = 10;
    draw.streams[1] = {.address = kVertices, .size = 4096, .offset = 8, .stride = 12};
    change(draw);
    return draw;
  }

  // Must stay ahead of memory_, which is initialized from it.
  uint8_t* block_ = static_cast<uint8_t*>(std::calloc(PhysicalMemory::kSize, 1));
  PhysicalMemory memory_{block_};
};

// The expected values come from a separate implementation of the sampling rule.
TEST_F(DrawData, HashCoversWhatTheDrawReadsAndNothingOutsideItsBuffers) {
  constexpr uint64_t kIndicesOnly = 0xCEBBA56AC8EFF56F;
  // Vertex 87 ends at 8 + 88 * 12 = 1064, so a stream one byte shorter drops out and only the
  // indices are hashed. A draw with nothing to read gives the bare seed, as does one whose indices
  // pass the end of their buffer. The start 0x80000000 would wrap to 0 if doubled in 32 bits.
  const std::pair<Change, uint64_t> cases[] = {
      {[](DrawCommand&) {}, 0xC76AAAE2EFDAB45C},
      {[](DrawCommand& d) { d.indexed = false, d.start = 2, d.count = 100; }, 0xC2BE825DA1D9CB53},
      {[](DrawCommand& d) { d.start = 2, d.count = 1; }, 0x4B894111510E1593},
      {[](DrawCommand& d) { d.streams[1].size = 8 + 88 * 12 - 1; }, kIndicesOnly},
      {[](DrawCommand& d) { d.streams[1].address = PhysicalMemory::kSize - 100; }, kIndicesOnly},
      {[](DrawCommand& d) { d.inline_data = true; }, kDrawDataSeed},
      {[](DrawCommand& d) { d.count = 0; }, kDrawDataSeed},
      {[](DrawCommand& d) { d.ib_size = 9; }, kDrawDataSeed},
      {[](DrawCommand& d) { d.start = 0x80000000; }, kDrawDataSeed},
      // A 32-bit restart index counts as a vertex beyond every stream.
      {[](DrawCommand& d) { d.index32 = true, d.ib_address = kIndices32, d.ib_size = 20; },
       0x8CDAAEC768C53EFF},
      {[](DrawCommand& d) {
         // Start 3 takes 90 and 10, behind the restart index, so the vertices 7 to 87 fit the
         // stream again.
         d.index32 = true, d.ib_address = kIndices32, d.ib_size = 20, d.start = 3, d.count = 2;
       },
       0xEB4C05B89AD1AC88},
  };
  for (int i = 0; const auto& [change, hash] : cases) {
    EXPECT_EQ(DrawDataHash(IndexedDraw(change), memory_), hash) << "case " << i;
    ++i;
  }
}

TEST_F(DrawData, CopyHoldsTheNamedVerticesAsFarAsTheShortestStreamGoes) {
  DrawCommand draw = IndexedDraw();
  // 202 bytes hold 50 whole vertices of 4 bytes. Counted from vertex 7 that leaves the 43 expected
  // below.
  draw.streams[2] = {.address = kVertices, .size = 50 * 4 + 2, .stride = 4};
  // The offset equals the size, so this stream has no data at all; it does not pull the count down
  // to zero.
  draw.streams[3] = {.address = kVertices, .size = 16, .offset = 16, .stride = 4};
  ByteArena arena;
  const std::optional<GeometrySnapshot> copy = CopyGeometry(draw, memory_, arena);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->first_vertex, 7u);
  EXPECT_EQ(copy->snapshot_vertices, 43u);
  EXPECT_THAT(arena.Range(copy->index_snapshot_offset, copy->index_snapshot_bytes),
              ElementsAre(0, 12, 0xFF, 0xFF, 0, 90, 0, 10));
  // Stream 1 is still copied for all 81 vertices, not just for the 43 that the shorter stream
  // reaches.
  EXPECT_THAT(arena.Range(copy->stream_snapshot_offsets[1], 81 * 12),
              ElementsAreArray(block_ + kVertices + 8 + 7 * 12, 81 * 12));
  EXPECT_THAT(arena.Range(copy->stream_snapshot_offsets[2], 43 * 4),
              ElementsAreArray(block_ + kVertices + 7 * 4, 43 * 4));
}

TEST_F(DrawData, ACopyThatIsGivenUpLeavesNothingBehind) {
  // Among these, a base of -11 turns index 10 into vertex -1, and a base of 1000 goes far past the
  // 4096 bytes. The index address 4 bytes before the end of memory has no room for the 8 bytes
  // needed.
  const Change cases[] = {
      [](DrawCommand& d) { d.ib_address = 0; },
      [](DrawCommand& d) { d.ib_size = 9; },
      [](DrawCommand& d) { d.ib_address = PhysicalMemory::kSize - 4; },
      [](DrawCommand& d) { d.start = 0x80000000; },
      [](DrawCommand& d) { d.start = 2, d.count = 1; },
      [](DrawCommand& d) { d.base_vertex = -11; },
      [](DrawCommand& d) { d.base_vertex = 1000; },
      [](DrawCommand& d) { d.streams[1].address = PhysicalMemory::kSize - 100; },
      [](DrawCommand& d) { d.indexed = false, d.count = kMaxSnapshotVertices + 1; },
      [](DrawCommand& d) { d.indexed = false, d.start = 0xFFFFFFFF, d.streams[1].stride = ~0u; },
  };
  for (int i = 0; const Change change : cases) {
    ByteArena arena;
    // The arena starts with five bytes in use, so a failed copy must return to that size and not
    // just empty it.
    arena.Grow(5);
    EXPECT_FALSE(CopyGeometry(IndexedDraw(change), memory_, arena)) << "case " << i;
    EXPECT_EQ(arena.size(), 5u) << "case " << i;
    ++i;
  }
}

}  // namespace
}  // namespace sarn::native
