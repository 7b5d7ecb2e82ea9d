// Vertex layouts, conversion and the expansion of rect lists, without a GPU.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>

#include "native/backend/geometry/host_element.h"
#include "native/backend/geometry/rect_expansion.h"
#include "native/backend/geometry/stream_converter.h"
#include "native/xenos/floats.h"
#include "native/xenos/vertex_formats.h"
#include "tests/native/backend/support/packet_builder.h"

namespace sarn::native {
namespace {

using testing::ElementsAre;
using vertex_layout::HostLayout;
using Type = game::VertexType;
using enum game::VertexUsage;
using Bytes = std::vector<uint8_t>;

DrawCommand Declared(std::initializer_list<game::VertexElement> elements) {
  DrawCommand draw;
  test::Declare(draw, elements);
  return draw;
}

HostLayout LayoutOf(std::initializer_list<game::VertexElement> elements) {
  return vertex_layout::Build(Declared(elements).Elements());
}

// Converts stream 0 into a buffer filled with 77, so that a value the converter fails to write
// stands out from a converted zero.
template <typename Value>
std::vector<Value> Converted(const HostLayout& layout, const Bytes& guest, uint32_t stride,
                             uint32_t count) {
  std::vector<Value> host(count * layout.streams[0].host_stride / sizeof(Value), Value(77));
  ConvertStream(layout.streams[0], {guest, stride, count}, reinterpret_cast<uint8_t*>(host.data()));
  return host;
}

template <typename Value>
std::vector<Value> ConvertOne(game::VertexType type, const Bytes& guest) {
  // The stride is the whole input, which makes it a single vertex.
  return Converted<Value>(LayoutOf({{0, 0, type, kPosition}}), guest, guest.size(), 1);
}

Bytes RandomBytes(size_t size) {
  Bytes bytes(size);
  // The seed is fixed, so every run, and every call of the same size, gets the same bytes.
  std::ranges::generate(bytes, std::minstd_rand(1));
  return bytes;
}

TEST(VertexLayout, PacksEachStreamAndLeavesOutWhatTheHostCannotRead) {
  // Three of the seven elements remain. Left out are the one on stream 4, the one of unknown type,
  // the second binormal and the repeated position.
  const DrawCommand draw = Declared({{0, 8, Type::kFloat3, kPosition},
                                     {4, 0, Type::kFloat2, kTexCoord, 1},
                                     {0, 0, Type::kUByte4N, kColor},
                                     {0, 4, game::VertexType{0x123456}, kNormal},
                                     {0, 4, Type::kFloat1, kBinormal, 1},
                                     {0, 4, Type::kFloat1, kPosition},
                                     {1, 12, Type::kFloat2, kTexCoord, 8}});
  const HostLayout layout = vertex_layout::Build(draw.Elements());

  std::vector<std::array<uint32_t, 3>> inputs;
  for (const auto& input : layout.Elements()) {
    inputs.push_back({input.location, input.slotIndex, input.offset});
  }
  // Each entry is location, slot and host offset. Position takes the first 12 bytes although its
  // guest offset is 8, and the colour follows at 12, which makes the stride 16. The texture
  // coordinate starts its own stream at 0, not at its guest offset of 12.
  EXPECT_EQ(inputs, (decltype(inputs){{0, 0, 0}, {12, 0, 12}, {19, 1, 0}}));
  EXPECT_EQ(layout.streams[0].host_stride, 16u);
  EXPECT_EQ(layout.streams[1].host_stride, 8u);
  EXPECT_FALSE(layout.streams[2].used());
  // An element reads usage.index:type@stream+offset. The count after "host" is that of the
  // layout's inputs, 3, though just two elements are passed in.
  EXPECT_EQ(vertex_layout::DeclString(draw.Elements().last(2), layout),
            "0.0:2C83A4@0+4 5.8:2C23A5@1+12 | host 3");
}

TEST(VertexLayout, GuestOffsetAndTypeChangeTheStreamKeyButNotThePipelines) {
  const HostLayout base = LayoutOf({{0, 0, Type::kFloat1, kPosition}});
  // Both variants still give the host one float at the same location and offset, so pipelines can
  // be shared. Reading the guest data differs, and the stream key has to tell converted data
  // apart.
  for (const HostLayout& other : {LayoutOf({{0, 4, Type::kFloat1, kPosition}}),
                                  LayoutOf({{0, 0, Type::kUInt1, kPosition}})}) {
    EXPECT_EQ(other.layout_key, base.layout_key);
    EXPECT_NE(other.streams[0].key, base.streams[0].key);
  }
  // Usage decides the location and the stream decides the slot. The host sees both, so either one
  // changes the layout key.
  EXPECT_NE(LayoutOf({{0, 0, Type::kFloat1, kNormal}}).layout_key, base.layout_key);
  EXPECT_NE(LayoutOf({{1, 0, Type::kFloat1, kPosition}}).layout_key, base.layout_key);
}

TEST(VertexLayout, TheMemoNeverConfusesDeclarations) {
  LayoutMemo memo;
  for (uint16_t i = 0; i < 1000; ++i) {
    // 7 and 300 share no factor, so the offsets run through all 300 values before repeating. The
    // memo meets many declarations that differ in the offset alone, and then meets each of them
    // again.
    const uint16_t offset = i * 7 % 300;
    const DrawCommand draw = Declared({{0, offset, Type::kFloat1, kPosition}});
    ASSERT_EQ(memo.Layout(draw.Elements()).streams[0].elements[0].guest_offset, offset);
  }
}

// Guest data is big-endian, and packed fields count from the low end of the word. Hence kUByte4
// yields its last byte first, and 0x400007FF holds x in its low ten bits. Normalized fields are
// stretched to 16 bits: 1 of 1023 becomes 64 of 65535. The lowest signed values, -512 of ten bits
// and -2 of two, clamp to -32767.
TEST(VertexConversion, WidensIntegersAndPackedFields) {
  EXPECT_THAT(ConvertOne<float>(Type::kUByte4, {1, 2, 3, 200}), ElementsAre(200, 3, 2, 1));
  EXPECT_THAT(ConvertOne<float>(Type::kShort2, {0xFF, 0xFE, 0, 5}), ElementsAre(-2, 5));
  EXPECT_THAT(ConvertOne<float>(Type::kUInt1, {0xFF, 0xFE, 0, 0}), ElementsAre(4294836224.0f));
  // x = 1023, y = 1, z = 0, a = 1.
  EXPECT_THAT(ConvertOne<uint16_t>(Type::kUDec3N, {0x40, 0x00, 0x07, 0xFF}),
              ElementsAre(65535, 64, 0, 21845));
  // x = -512, y = 511, z = -1, a = -2.
  EXPECT_THAT(ConvertOne<int16_t>(Type::kDec4N, {0xBF, 0xF7, 0xFE, 0x00}),
              ElementsAre(-32767, 32767, -64, -32767));
}

TEST(VertexConversion, SwapsWordsAndHalvesWhateverTheCountAndStride) {
  const HostLayout layout = LayoutOf({{0, 0, Type::kFloat3, kPosition},
                                      {0, 12, Type::kHalf2, kTexCoord},
                                      {0, 16, Type::kUByte4N, kNormal}});
  // The elements fill 20 bytes, so a stride of 23 leaves 3 bytes to skip and puts vertices at
  // unaligned addresses.
  for (const uint32_t stride : {20, 23}) {
    // The counts lie below, at and above 32, with a remainder at 35 and 300.
    for (const uint32_t count : {1, 31, 32, 35, 300}) {
      const Bytes guest = RandomBytes(count * stride);
      Bytes expected;
      for (uint32_t vertex = 0; vertex < count; ++vertex) {
        for (uint32_t i = 0; i < 20; ++i) {
          // Bytes 12 to 15 are the two halves, each swapped within its 2 bytes (i ^ 1). The rest
          // is reversed within 4 bytes (i ^ 3).
          expected.push_back(guest[vertex * stride + (i ^ (i / 4 == 3 ? 1 : 3))]);
        }
      }
      EXPECT_EQ(Converted<uint8_t>(layout, guest, stride, count), expected)
          << count << " " << stride;
    }
  }
}

TEST(VertexConversion, AnElementBeyondTheDataBecomesZero) {
  Bytes guest(12);
  game::VertexPacker(guest.data()).Put(Type::kFloat3, 1, 2, 3);
  const HostLayout layout =
      LayoutOf({{0, 4, Type::kFloat1, kPosition}, {0, 60000, Type::kFloat1, kNormal}});
  // Vertex 0 reads byte 4 and vertex 1 byte 8, giving 2 and 3. Vertex 2 would start at byte 12,
  // the end of the data, and gets 0, as does the element at 60000 in every vertex.
  EXPECT_THAT(Converted<float>(layout, guest, 4, 3), ElementsAre(2, 0, 3, 0, 0, 0));
}

TEST(VertexConversion, WorkersFinishEveryJobOfEveryFrame) {
  const HostLayout layout = LayoutOf({{0, 0, Type::kShort4, kPosition}});
  const Bytes guest = RandomBytes(8 * 50);
  const Bytes expected = Converted<uint8_t>(layout, guest, 8, 50);
  StreamConverter converter(3);
  for (int frame = 0; frame < 20; ++frame) {
    // Frame 0 has no jobs, so Drain must also return when nothing was pushed. The jobs hold raw
    // pointers into these buffers, which therefore stay put until Drain is done.
    std::vector<Bytes> targets(frame * 5, Bytes(expected.size()));
    for (Bytes& target : targets)
      converter.Push({layout.streams[0], {guest, 8, 50}, target.data()});
    converter.Drain();
    ASSERT_THAT(targets, testing::Each(expected));
  }
}

TEST(HalfFloats, SurviveTheRoundTripAndRoundHalvesAwayFromZero) {
  for (uint32_t half = 0; half <= 0xFFFF; ++half) {
    const float value = HalfToFloat(half);
    // All 65536 patterns come back bit for bit except NaNs, which keep their sign but end up as
    // 0x7E00.
    ASSERT_EQ(FloatToHalf(value), std::isnan(value) ? (half & 0x8000) | 0x7E00 : half);
  }
  EXPECT_EQ(HalfToFloat(0xC200), -3.0f);
  EXPECT_EQ(HalfToFloat(0x0001), 0x1p-24f);
  // Halfway between 0x3C00 and 0x3C01: rounding to even would give 0x3C00. The next line is the
  // same tie between zero and the smallest half.
  EXPECT_EQ(FloatToHalf(1 + 0x1p-11f), 0x3C01);
  EXPECT_EQ(FloatToHalf(-0x1p-25f), 0x8001);
  EXPECT_EQ(FloatToHalf(0x1p-26f), 0);
  // Halfway between the largest half, 65504, and 65536, so it rounds up to infinity.
  EXPECT_EQ(FloatToHalf(65520), 0x7C00);
}

using Point = std::array<float, 2>;

std::vector<Point> Expanded(std::vector<Point> points, RectCorners corners) {
  const HostLayout layout = LayoutOf({{0, 0, Type::kFloat2, kPosition}});
  const HostVertices vertices = {layout.streams[0], AsBytes(points)};
  // The -1 filling tells triangles written as zeros, the sign of giving up, from triangles not
  // written at all.
  std::vector<Point> triangles(6, {-1, -1});
  // This reorders the corners in place, and RectExpand takes the first as the right angle, so it
  // has to come first.
  PutRightAngleFirst({&corners, 1}, vertices, layout.elements[0]);
  RectExpand({&corners, 1}, vertices, reinterpret_cast<uint8_t*>(triangles.data()));
  return triangles;
}

TEST(RectExpansion, StartsAtTheRightAngleOrGivesUp) {
  const Point a = {2, 1}, b = {10, 1}, c = {2, 5}, d = {10, 5};
  for (const RectCorners corners : {RectCorners{0, 1, 2}, {1, 2, 0}, {2, 0, 1}}) {
    // The fourth corner is b + c - a: (10, 1) + (2, 5) - (2, 1) = (10, 5). Each rotation of the
    // corners must end in the same triangles.
    EXPECT_THAT(Expanded({a, b, c}, corners), ElementsAre(a, b, c, c, b, d));
  }
  const std::vector<Point> nothing(6);
  // The giving up covers an index past the three points, a missing vertex and, last, a NaN
  // position that forms no right angle.
  EXPECT_EQ(Expanded({a, b, c}, {0, 1, 3}), nothing);
  EXPECT_EQ(Expanded({a, b, c}, {0, kNoVertex, 2}), nothing);
  EXPECT_EQ(Expanded({a, b, {NAN, 0}}, {0, 1, 2}), nothing);
}

TEST(RectExpansion, TheFourthCornerIsComputedInEachFormatAndClamped) {
  const HostLayout layout = LayoutOf({{0, 0, Type::kUByte4N, kNormal},
                                      {0, 4, Type::kShort2N, kTangent},
                                      {0, 8, Type::kUShort2N, kBinormal},
                                      {0, 12, Type::kHalf2, kTexCoord}});
  // Mirrors the 16-byte host vertex of the layout, so the corners are already in host form and are
  // not converted.
  struct Vertex {
    std::array<uint8_t, 4> bytes;
    std::array<int16_t, 2> signs;
    std::array<uint16_t, 2> shorts;
    std::array<uint16_t, 2> halves;
  };
  const Vertex corners[] = {{{0, 200, 10, 0}, {100, 0}, {5, 0}, {0x3C00, 0}},
                            {{200, 50, 30, 0}, {-50, -30000}, {1000, 60000}, {0x4000, 0}},
                            {{200, 50, 40, 0}, {20, -30000}, {7, 60000}, {0x4200, 0}}};
  const RectCorners rect = {0, 1, 2};
  Vertex out[6];
  RectExpand({&rect, 1}, {layout.streams[0], AsBytes(corners)}, reinterpret_cast<uint8_t*>(out));
  // 200 + 200 - 0 clamps to 255, 50 + 50 - 200 clamps to 0, and 30 + 40 - 10 gives 60.
  EXPECT_THAT(out[5].bytes, ElementsAre(255, 0, 60, 0));
  // Normalized signed values stop at -32767, not -32768: -30000 - 30000 - 0 ends there.
  EXPECT_THAT(out[5].signs, ElementsAre(-130, -32767));
  EXPECT_THAT(out[5].shorts, ElementsAre(1002, 65535));
  EXPECT_THAT(out[5].halves, ElementsAre(0x4400, 0));  // 2 + 3 - 1.
}

// A fetching shader's fourth corner, from the words of its other three as the stream holds them.
TEST(RectExpansion, TheFourthCornerOfAFetchedElementIsComputedInItsOwnTypeAndClamped) {
  using Value = test::Float4;
  // Corner a is the right angle, and d is the expected b + c - a in the type's own range. For
  // kUInt1, 1 + 2 - 5 would be below zero and becomes 0. Plain shorts may reach -32768, and floats
  // are not clamped.
  struct Case {
    Type type;
    Value a, b, c, d;
  };
  const Case cases[] = {
      {Type::kFloat2, {1, 2}, {0.5, 4}, {0.25, -1}, {-0.25, 1}},
      {Type::kHalf4, {1, 0.5, 0, 0}, {2, 0.5, 0, 0}, {3, 0.25, 0, 1}, {4, 0.25, 0, 1}},
      {Type::kUByte4N, {0, 0.2, 0, 1}, {0.8, 0.2, 0.4, 0}, {0.8, 0.2, 0.2, 0}, {1, 0.2, 0.6, 0}},
      {Type::kColor, {0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 0, 1}},
      {Type::kUByte4, {1, 2, 3, 4}, {200, 0, 5, 4}, {100, 0, 5, 4}, {255, 0, 7, 4}},
      {Type::kShort2, {-30000, 5}, {30000, -3}, {10000, 2}, {32767, -6}},
      {Type::kShort4, {0, 0, 30000, 0}, {-30000, 0, 0, 0}, {-30000, 0, 0, 0}, {-32768, 0, -30000}},
      {Type::kShort2N, {0.5, -1}, {-0.75, -1}, {-0.75, 0.5}, {-1, 0.5}},
      {Type::kUShort4N, {0.5, 0, 0, 0}, {0.75, 1, 0, 0}, {0.5, 1, 0, 0}, {0.75, 1, 0, 0}},
      {Type::kUInt1, {5}, {1}, {2}, {0}},
      {Type::kUInt1, {1}, {7}, {9}, {15}},
      {Type::kUDec3N, {0, 0.5, 1, 0}, {1, 0.5, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}},
      {Type::kDec3N, {0.5, -1, 0, 0}, {-1, 0.5, 1, 1}, {0, 0.5, 1, -1}, {-1, 1, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << static_cast<uint32_t>(c.type));
    const std::optional<vertex_layout::TypeInfo> type =
        vertex_layout::Lookup(static_cast<uint32_t>(c.type));
    ASSERT_TRUE(type);
    const auto words = [&](const Value& value) {
      Bytes bytes(16);
      game::VertexPacker(bytes.data()).Put(c.type, value[0], value[1], value[2], value[3]);
      // The 16-byte buffer has room to spare for these types; guest_size decides how many words
      // count.
      std::vector<uint32_t> words(type->guest_size / 4);
      for (size_t i = 0; i < words.size(); ++i) words[i] = LoadBig<uint32_t>(&bytes[4 * i]);
      return words;
    };
    const std::vector<uint32_t> a = words(c.a), b = words(c.b), cc = words(c.c);
    std::vector<uint32_t> d;
    for (size_t i = 0; i < a.size(); ++i) {
      // Works on one word at a time, so a type of two words, such as kShort4, takes two calls.
      d.push_back(vertex_layout::FourthCornerWord(*type, a[i], b[i], cc[i]));
    }
    EXPECT_EQ(d, words(c.d));
  }
}

}  // namespace
}  // namespace sarn::native
