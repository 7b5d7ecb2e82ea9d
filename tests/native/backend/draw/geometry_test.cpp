// Where a draw's vertices and indices come from, and how long their host copies last.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <numeric>

#include "native/backend/frame/frame.h"
#include "native/backend/frame/frame_slot.h"
#include "native/backend/frame/upload_ring.h"
#include "native/backend/geometry/conversion_scratch.h"
#include "native/backend/geometry/guest_buffers.h"
#include "native/packet/draw_data.h"
#include "native/xenos/byte_swap.h"
#include "tests/native/backend/deferred/transcript_list.h"
#include "tests/native/backend/draw/scene.h"
#include "tests/native/backend/support/bare_frame.h"
#include "tests/support/log_lines.h"

namespace sarn::test {
namespace {

using namespace native;

// Draws squares through the backend and compares the pixels, so that each source of vertices and
// indices (guest memory, bytes appended to the packet, a capture copy) has to give the same
// result. Geometry adds helpers to Scene that build a square, attach indices and move the data out
// of guest memory, and its tests record into frame_, then submit or show the frame. FreshMemory
// builds a harness of its own for each case, because cvars and a known fill of new upload memory
// must be in place from the start. The plain tests exercise the copy, scratch, buffer cache and
// upload ring without a scene. Many tests depend on the number and order of frames, since what
// they check is how long a cached copy lasts.
enum class Origin { kGuest, kInline, kCopy };

// Fixture for draws whose data may come from any Origin. Square must run before MoveIntoPacket,
// which reads the addresses and sizes that Square has put in the command.
class Geometry : public Scene {
 protected:
  // `order` lists the square's strip corners as the primitive wants them. The data is preceded by
  // vertices and indices that the draw must pass over.
  DrawCommand Square(Rect rect, uint32_t primitive, const std::vector<uint32_t>& order,
                     uint32_t index_bits) {
    // Five zeroed vertices of 12 bytes put the square's data at byte 60. The 8-byte position
    // leaves 4 bytes of each vertex over, so code that assumes tightly packed positions draws the
    // wrong shape.
    constexpr uint32_t kStride = 12, kUnusedVertices = 5;
    const std::vector<uint8_t> corners = Corners(rect, kStride);
    std::vector<uint8_t> vertices(kUnusedVertices * kStride);
    // An indexed draw stores the four corners once and leaves the order to its indices. Without
    // indices the vertices themselves are written in the primitive's order, with repeats.
    for (const uint32_t corner : index_bits ? std::vector<uint32_t>{0, 1, 2, 3} : order) {
      vertices.insert(vertices.end(), &corners[corner * kStride],
                      &corners[corner * kStride] + kStride);
    }
    DrawCommand draw;
    Declare(draw, {{0, 0, Type::kFloat2, Usage::kPosition}});
    draw.primitive = primitive;
    draw.count = order.size();
    // Right for the unindexed case, where start counts vertices. The indexed path below replaces
    // it, because there start counts indices.
    draw.start = kUnusedVertices;
    draw.streams[0] = GuestStream(vertices, kStride);
    if (index_bits == 0) return draw;

    // The leading 0 is an index that start = 1 must skip. Corner c is stored as c + 2 and
    // base_vertex is 5 - 2 = 3, so corner 0 gives 2 + 3 = 5, the first vertex after the unused
    // ones. Dropping start, the base or their sum moves the square.
    std::vector<uint32_t> indices = {0};
    for (const uint32_t corner : order) indices.push_back(corner + 2);
    draw.start = 1;
    draw.base_vertex = kUnusedVertices - 2;
    SetIndices(draw, indices, index_bits == 32);
    return draw;
  }

  // Stores the indices in guest memory and points the draw at them. ib_size is in bytes, not
  // indices, and count is left alone, so a caller whose list has another length sets count itself.
  void SetIndices(DrawCommand& draw, const std::vector<uint32_t>& indices, bool index32 = false) {
    const std::vector<uint8_t> bytes = PackIndices(indices, index32);
    draw.indexed = true;
    draw.index32 = index32;
    draw.ib_address = harness_.guest().Store(bytes);
    draw.ib_size = bytes.size();
  }

  // Takes stream 0 and the indices into the packet, and wipes them in guest memory.
  void MoveIntoPacket(DrawCommand& draw, Origin origin) {
    // Both are views of guest memory and not copies: filling them with zeros at the end is what
    // wipes the guest's data. The fill therefore has to come after the packet has taken the bytes.
    const auto vertices = harness_.guest().Bytes(draw.streams[0].address, draw.streams[0].size);
    const auto indices = harness_.guest().Bytes(draw.ib_address, draw.ib_size);
    if (origin == Origin::kCopy) {
      // Assigns just the GeometrySnapshot part of the command, so the primitive, count and other
      // fields outside it stay as they were. The value() call fails the test if no copy could be
      // made.
      static_cast<GeometrySnapshot&>(draw) =
          CopyGeometry(draw, PhysicalMemory::OfRuntime(), frame_.packet().arena).value();
    } else {
      draw.inline_data = true;
      draw.inline_vertex_offset = frame_.Append(vertices);
      draw.inline_vertex_bytes = vertices.size();
      draw.inline_index_offset = frame_.Append(indices);
      draw.inline_index_bytes = indices.size();
    }
    // With the source zeroed, a backend that still reads guest memory for this draw finds its
    // vertices in one point and draws no square.
    std::ranges::fill(vertices, 0);
    std::ranges::fill(indices, 0);
  }

  // Executes frames without reading them back.
  void Idle(int frames) {
    // One empty packet is submitted again and again: each submission counts as a frame for the
    // caches, though nothing is drawn in it.
    for (FramePacket empty; frames > 0; --frames) harness_.Submit(empty);
  }
};
SARN_FOR_BOTH_HOSTS(Geometry);

TEST_P(Geometry, EveryWayOfDrawingASquareGivesTheSamePixels) {
  // Two orders carry a remainder that must be dropped. The quad list has 7 vertices, one quad and
  // 3 over; the rect list has 4, one rect of three corners and 1 over. The fan and the quad walk
  // round the square, hence 3 before 2.
  const std::pair<uint32_t, std::vector<uint32_t>> primitives[] = {
      {kTriangleList, {0, 1, 2, 2, 1, 3}},
      {kTriangleStrip, {0, 1, 2, 3}},
      {kTriangleFan, {0, 1, 3, 2}},
      {kQuadList, {0, 1, 3, 2, 0, 0, 0}},
      {kRectList, {1, 2, 0, 3}}};
  // The whole set is drawn once with no conversion threads and once with three, as the result may
  // not depend on who converts the data.
  for (const char* threads : {"0", "3"}) {
    harness_.SetCvar("sarn_native_convert_threads", threads);
    std::map<uint32_t, Rect> squares;
    for (const auto& [primitive, order] : primitives) {
      for (const Origin origin : {Origin::kGuest, Origin::kInline, Origin::kCopy}) {
        for (const uint32_t index_bits : {0, 16, 32}) {
          // Taken before the map gains this square's entry, so the first square starts at 8, the
          // next at 32, and the 45th at 8 + 24 * 44 = 1064. Squares are 16 wide with a gap of 8,
          // so a stray vertex shows as a wrong rectangle.
          const int32_t x = 8 + 24 * squares.size();
          // The colour encodes the case, with the primitive in the red byte, the origin in green
          // and the index width in blue. It is unique to the case, so it serves as the map's key
          // and names the case in a failure message.
          const uint32_t color =
              kBlack | primitive << 16 | static_cast<int>(origin) << 8 | index_bits;
          DrawCommand draw =
              Square(squares[color] = {x, 8, x + 16, 24}, primitive, order, index_bits);
          if (origin != Origin::kGuest) MoveIntoPacket(draw, origin);
          frame_.SetPixelConstant(0, ColorOf(color));
          frame_.Draw(draw);
        }
      }
    }
    const Picture picture = Show();
    for (const auto& [color, rect] : squares) {
      EXPECT_EQ(picture.RectOf(color), rect) << std::hex << color << ", threads " << threads;
    }
    // 5 primitives x 3 origins x 3 index widths. The same 45 is expected after the second round,
    // so the count has to cover one frame and not add up.
    EXPECT_EQ(harness_.stats().draws, 45u);
  }
}

TEST_P(Geometry, LinesAndPointsAreDrawn) {
  DrawCommand draw = GuestRect({18, 10, 50, 42});
  // Returns the lit pixels in guest units. A line is one host pixel thick but grows in length with
  // the scale, so its count is divided by the scale once; a point stays one pixel and is not
  // divided.
  const auto lit = [&](uint32_t primitive) {
    draw.primitive = primitive;
    frame_.Draw(draw);
    const Picture picture = Show();
    return picture.Count(kRed) / (primitive == kPointList ? 1 : picture.scale);
  };
  EXPECT_EQ(lit(kPointList), 4);
  // The four strip corners make two separate horizontal lines of 32. The strip adds the diagonal
  // between them, which also lights about 32 pixels as it advances one per column. The tolerance
  // allows for end pixels that hosts treat differently.
  EXPECT_NEAR(lit(kLineList), 2 * 32, 3);
  EXPECT_NEAR(lit(kLineStrip), 3 * 32, 4);
}

TEST_P(Geometry, EveryVertexTypeReachesTheShader) {
  const Float4 reals = {1.5, -2.25, 3, -0.5}, integers = {3, -200, 77, -1},
               bytes = {3, 200, 77, 255};
  const Float4 unorm = {0.2f, 0.4f, 0.8f, 1}, snorm = {-0.2f, 0.4f, -1, -1};
  // Each entry holds the type, how many components it stores and the value to pack. The values are
  // chosen to fit the type's range, and kByte4 and kByte4N are checked with the same unsigned
  // values as kUByte4 and kUByte4N.
  const std::tuple<Type, int, Float4> types[] = {
      {Type::kFloat1, 1, reals},    {Type::kFloat2, 2, reals},   {Type::kFloat3, 3, reals},
      {Type::kFloat4, 4, reals},    {Type::kUInt1, 1, integers}, {Type::kHalf2, 2, reals},
      {Type::kHalf4, 4, reals},     {Type::kUShort2N, 2, unorm}, {Type::kUShort4N, 4, unorm},
      {Type::kShort2N, 2, snorm},   {Type::kShort4N, 4, snorm},  {Type::kShort2, 2, integers},
      {Type::kShort4, 4, integers}, {Type::kUByte4, 4, bytes},   {Type::kByte4, 4, bytes},
      {Type::kUByte4N, 4, unorm},   {Type::kByte4N, 4, unorm},   {Type::kColor, 4, unorm},
      {Type::kUDec3N, 4, unorm},    {Type::kDec3N, 4, snorm},    {Type::kDec4N, 4, snorm},
      {Type::kHend3N, 4, snorm},    {Type::kHend3, 4, snorm}};
  // The comparison is done in the shader, so the picture only has to tell green from red. The
  // margin of 0.002 absorbs the rounding of the normalised types.
  frame_.SetShaders(harness_.Install(
      "oC0 = all(abs(iTexCoord0 - c0) < 0.002) ? float4(0, 1, 0, 1) : float4(1, 0, 0, 1);"));

  // As a rect list too, whose fourth corner the host has to compute in that type.
  for (const uint32_t primitive : {kTriangleStrip, kRectList}) {
    int32_t x = 0;
    // The tuple is copied, not referenced, because the value is edited below and the second
    // primitive needs the original again.
    for (auto [type, components, value] : types) {
      const uint32_t stride = game::VertexPacker::SizeOf(type);
      std::vector<uint8_t> vertices(4 * stride);
      game::VertexPacker packer(vertices.data());
      // All four vertices carry one value, so interpolation leaves it unchanged and the corner
      // computed for a rect list must equal it too.
      for (int i = 0; i < 4; ++i) packer.Put(type, value[0], value[1], value[2], value[3]);
      DrawCommand draw = GuestRect({x, 0, x + 8, 8}, primitive);
      Declare(draw, {{0, 0, Type::kFloat2, Usage::kPosition}, {2, 0, type, Usage::kTexCoord}});
      draw.streams[2] = GuestStream(vertices, stride);
      // Components that the type lacks must arrive as 0, or as 1 for w. For kFloat2 the vertex
      // holds 1.5 and -2.25, and the shader has to see (1.5, -2.25, 0, 1). This must follow the
      // packing, which uses the full value.
      for (int i = components; i < 4; ++i) value[i] = i == 3;
      frame_.SetPixelConstant(0, value);
      frame_.Draw(draw);
      x += 8;
    }
    const Picture picture = Show();
    EXPECT_EQ(picture.RectOf(kGreen), (Rect{0, 0, x, 8}))
        << "types drawn wrongly start at 8 x their number: "
        << testing::PrintToString(picture.RectOf(kRed));
  }
}

TEST_P(Geometry, TwoDeclarationsOfOneBufferReadTheirOwnBytes) {
  frame_.SetShaders(harness_.Install("oC0 = iColor0;"));
  std::vector<uint8_t> vertices = Corners(kScreen, 16);
  // Each 16-byte vertex holds a position at 0, red at 8 and blue at 12. The two declarations below
  // differ in the colour's offset alone, so a cached conversion shared between them would give
  // both draws one colour.
  for (int i = 0; i < 4; ++i) {
    game::VertexPacker(&vertices[16 * i + 8])
        .Put(Type::kColor, 1, 0, 0, 1)
        .Put(Type::kColor, 0, 0, 1, 1);
  }
  for (const uint32_t primitive : {kTriangleStrip, kRectList}) {
    DrawCommand draw = GuestRect(kScreen, primitive);
    draw.streams[0] = GuestStream(vertices, 16);
    for (const uint16_t offset : {8, 12}) {
      Declare(draw,
              {{0, 0, Type::kFloat2, Usage::kPosition}, {0, offset, Type::kColor, Usage::kColor}});
      // The offset also places the scissor, so both full-screen draws leave a mark in the same
      // frame: offset 8 shows at y 64 to 72 and offset 12 at y 96 to 104.
      frame_.SetScissor({0, 8 * offset, 8, 8 * offset + 8});
      frame_.Draw(draw);
    }
    frame_.SetScissor({});
    const Picture picture = Show();
    EXPECT_EQ(picture.RectOf(kRed), (Rect{0, 64, 8, 72})) << primitive;
    EXPECT_EQ(picture.RectOf(kBlue), (Rect{0, 96, 8, 104})) << primitive;
  }
}

TEST_P(Geometry, AStreamWithoutAStrideLooksTheSameWithACaptureCopy) {
  frame_.SetShaders(harness_.Install("oC0 = iColor0;"));
  std::vector<uint8_t> colors(16);
  // The bytes fall from 255 to 15 in steps of 16 and none repeats, so a colour read from another
  // offset looks different.
  for (size_t i = 0; i < colors.size(); ++i) colors[i] = 255 - 16 * i;
  for (const uint32_t primitive : {kTriangleStrip, kRectList}) {
    DrawCommand draw = Square(kSquare, primitive, {0, 1, 2, 3}, 16);
    Declare(draw, {{0, 0, Type::kFloat2, Usage::kPosition}, {1, 0, Type::kColor, Usage::kColor}});
    draw.streams[1] = GuestStream(colors, 0);
    frame_.Draw(draw);
    const Picture without_copy = Show();
    // Rules out the empty match: two pictures in which nothing was drawn would compare equal
    // below.
    EXPECT_NE(without_copy.At(20, 20), kBlack);

    // Wipes stream 0 and the indices, while the colours in stream 1 stay in guest memory. The draw
    // starts at vertex 5, which makes a copy that begins at the draw's first vertex sensitive to
    // how it treats a stride of 0.
    MoveIntoPacket(draw, Origin::kCopy);
    frame_.Draw(draw);
    EXPECT_EQ(Show(), without_copy) << primitive;
  }
}

TEST_P(Geometry, ACaptureCopyMayStartBeyondAStreamWithoutAStride) {
  for (const uint32_t primitive : {kTriangleStrip, kRectList}) {
    DrawCommand draw = Square(kSquare, primitive, {0, 1, 2, 3}, 16);
    Declare(draw, {{0, 0, Type::kFloat2, Usage::kPosition}, {1, 0, Type::kColor, Usage::kColor}});
    // The draw's lowest vertex is 5, while this stream holds one 4-byte colour and has no stride
    // to count vertices by. The copy must still succeed, or value() in MoveIntoPacket fails the
    // test.
    draw.streams[1] = GuestStream(std::vector<uint8_t>(4), 0);
    MoveIntoPacket(draw, Origin::kCopy);
    frame_.Draw(draw);
    EXPECT_EQ(Show().RectOf(kRed), kSquare) << primitive;
  }
}

TEST_P(Geometry, AShaderThatFetchesForItselfReadsTheWholeGuestStream) {
  const Shaders solid = harness_.SolidShaders();
  // The draw covers vertices 4 to 7 and the shader subtracts 4, so it fetches 0 to 3, the corners
  // that lie before the draw's stated range. A copy holding just vertices 4 onwards would lose the
  // square.
  frame_.SetShaders(harness_.Install(
      "r0 = vfetchIndirect(kPosition0, iVertexId - 4); oPos = float4(r0.xy, 0, 1);", "oC0 = c0;"));
  DrawCommand draw = GuestRect(kSquare);
  draw.start = 4;
  draw.first_vertex = 4;
  draw.snapshot_vertices = 4;
  frame_.Draw(draw);
  frame_.SetShaders(solid);
  // An ordinary draw after the fetching one shows that the state set up for the fetch does not
  // leak into the next draw.
  frame_.FillRect({100, 100, 120, 120}, kBlue);
  const Picture picture = Show();
  EXPECT_EQ(picture.RectOf(kRed), kSquare);
  EXPECT_EQ(picture.RectOf(kBlue), (Rect{100, 100, 120, 120}));
}

// Inline colours come from the upload ring, where what follows them is no colour of theirs: the
// second square's vertices lie where the next draw's constants do.
TEST_P(Geometry, VerticesBeyondAShortStreamAreZeroInEveryTopology) {
  // 72 divides by both 3 and 4, so the second square begins on a whole triangle or quad in either
  // list. Its first colour would lie at byte 288, while the inline colours end at byte 24 or 16.
  constexpr uint32_t kSecondVertex = 72;
  constexpr Rect kFirst = {16, 8, 48, 40}, kSecond = {64, 8, 96, 40};
  const Shaders solid = harness_.SolidShaders();
  // Zero is transparent black, which the clear is not.
  const Shaders colored = harness_.Install("oC0 = iColor0;");
  const std::pair<uint32_t, std::vector<uint32_t>> primitives[] = {
      {kTriangleList, {0, 1, 2, 2, 1, 3}}, {kQuadList, {0, 1, 3, 2}}};
  for (const auto& [primitive, order] : primitives) {
    for (const bool indexed : {false, true}) {
      // Vertices in one point between the squares.
      std::vector<uint8_t> positions(8 * (kSecondVertex + order.size()));
      for (const auto& [rect, first] : {std::pair{kFirst, 0u}, {kSecond, kSecondVertex}}) {
        const std::vector<uint8_t> corners = Corners(rect);
        for (size_t i = 0; i < order.size(); ++i) {
          std::copy_n(&corners[8 * order[i]], 8, &positions[8 * (first + i)]);
        }
      }
      std::vector<uint8_t> colors(4 * order.size());
      game::VertexPacker packer(colors.data());
      for (size_t i = 0; i < order.size(); ++i) packer.Put(Type::kColor, 0, 1, 0, 1);
      DrawCommand draw;
      Declare(draw, {{0, 0, Type::kColor, Usage::kColor}, {1, 0, Type::kFloat2, Usage::kPosition}});
      draw.primitive = primitive;
      draw.count = kSecondVertex + order.size();
      draw.inline_data = true;
      draw.inline_vertex_offset = frame_.Append(colors);
      draw.inline_vertex_bytes = colors.size();
      // The stream has a size and stride but no address, since its bytes were appended to the
      // packet above.
      draw.streams[0] = {.size = static_cast<uint32_t>(colors.size()), .stride = 4, .endian = 2};
      draw.streams[1] = GuestStream(positions, 8);
      if (indexed) {
        // Indices 0 to count - 1 name the same vertices as the unindexed draw, so both paths must
        // give the same picture.
        std::vector<uint32_t> indices(draw.count);
        std::iota(indices.begin(), indices.end(), 0);
        SetIndices(draw, indices);
      }
      frame_.SetShaders(colored);
      frame_.Draw(draw);
      // A draw whose constants follow the colours.
      frame_.SetShaders(solid);
      // Fills the constants with ones so that the memory after the colours is not zero by chance.
      // Zeros there would look just like the expected transparent black.
      for (uint32_t i = 1; i < 8; ++i) {
        frame_.SetVertexConstant(i, {1, 1, 1, 1});
        frame_.SetPixelConstant(i, {1, 1, 1, 1});
      }
      frame_.FillRect({100, 100, 101, 101}, kBlue);
      const Picture picture = Show();
      EXPECT_EQ(picture.RectOf(kGreen), kFirst) << primitive << " " << indexed;
      // The two squares are of equal size, so equal counts mean that the whole second square came
      // out as zero and no other pixel did.
      EXPECT_EQ(picture.Count(0), picture.Count(kGreen)) << primitive << " " << indexed;
      EXPECT_EQ(picture.At(80, 20), 0u) << primitive << " " << indexed;
    }
  }
}

// The views of a transcript's setVertexBuffers calls, which the backend makes one view at a time.
std::vector<rhi::RenderVertexBufferView> BoundViews(const TranscriptList& list) {
  constexpr std::string_view kName = "setVertexBuffers";
  std::vector<rhi::RenderVertexBufferView> views;
  for (const std::string& call : list.calls) {
    if (!call.starts_with(kName)) continue;
    const char* const view = call.data() + kName.size() + sizeof(uint32_t);
    rhi::RenderVertexBufferView bound;
    std::memcpy(&bound.buffer, view, sizeof bound.buffer);
    std::memcpy(&bound.size, view + sizeof bound.buffer, sizeof bound.size);
    views.push_back(bound);
  }
  return views;
}

// The second draw names vertices past the colours that the first drew from.
TEST_P(Geometry, ACachedStreamIsLengthenedForADrawThatNamesMoreOfIt) {
  constexpr Rect kFirst = {16, 8, 48, 40}, kSecond = {64, 8, 96, 40};
  const Shaders colored = harness_.Install("oC0 = iColor0;");
  std::map<const rhi::RenderBuffer*, uint64_t> sizes;
  // Notes the size of each buffer as it is made. It has to be installed before the first draw,
  // since buffers made earlier are not reported.
  harness_.device().after_buffer = [&](const rhi::RenderBuffer& buffer, const auto& desc) {
    sizes[&buffer] = desc.size;
  };
  std::vector<uint8_t> positions = Corners(kFirst);
  const std::vector<uint8_t> second = Corners(kSecond);
  positions.insert(positions.end(), second.begin(), second.end());
  std::vector<uint8_t> colors(4 * 4);
  game::VertexPacker packer(colors.data());
  for (int i = 0; i < 4; ++i) packer.Put(Type::kColor, 0, 1, 0, 1);
  DrawCommand draw;
  Declare(draw, {{0, 0, Type::kColor, Usage::kColor}, {1, 0, Type::kFloat2, Usage::kPosition}});
  draw.primitive = kTriangleStrip;
  draw.count = 4;
  draw.streams[0] = GuestStream(colors, 4);
  draw.streams[1] = GuestStream(positions, 8);
  SetIndices(draw, {0, 1, 2, 3, 4, 5, 6, 7});
  // Draws indices 0 to 3 and then 4 to 7 in one frame. The start is changed on the command that
  // Draw returns, not on draw, so that a second call begins with the first square again.
  const auto both = [&] {
    frame_.SetShaders(colored);
    frame_.Draw(draw);
    frame_.Draw(draw).start = 4;
  };

  both();
  const Picture picture = Show();
  EXPECT_EQ(picture.RectOf(kGreen), kFirst);
  // Vertices 4 to 7 have positions but no colours, so this square must be drawn in transparent
  // black and not left out.
  EXPECT_EQ(picture.RectOf(0), kSecond);

  TranscriptList list;
  // The frame's commands go to the transcript in place of the real list, so the bound views can be
  // read afterwards. That is why the frame is submitted here and not shown.
  harness_.around_execute = [&](rhi::RenderCommandList&, const auto& execute) { execute(list); };
  both();
  harness_.Submit(frame_.packet());
  size_t checked = 0;
  for (const rhi::RenderVertexBufferView& view : BoundViews(list)) {
    const auto made = sizes.find(view.buffer.ref);
    // A view may name a buffer that the hook did not record, and then there is no size to compare
    // with. The count below keeps the loop from passing when it checked nothing.
    if (made == sizes.end()) continue;
    ++checked;
    EXPECT_LE(view.buffer.offset + view.size, made->second);
  }
  EXPECT_GE(checked, 2u);
}

// New upload memory holds this byte, which as a colour is a grey with red and blue in it: nothing
// drawn here has either, so any of them is a byte that the backend read without writing it.
constexpr uint8_t kFreshByte = 0x7F;

// Tests here create the harness themselves, one per case, and pass it and the packet to the static
// helpers.
class FreshMemory : public testing::TestWithParam<platform::Host> {
 protected:
  // The strip corners of each rectangle in turn, as kFloat2 positions.
  static std::vector<uint8_t> Strips(const PacketBuilder& frame,
                                     std::initializer_list<Rect> rects) {
    std::vector<uint8_t> bytes(rects.size() * 4 * 8);
    game::VertexPacker packer(bytes.data());
    for (const Rect& rect : rects) {
      for (uint32_t i = 0; i < 4; ++i) {
        // Bit 0 of i picks the right edge and bit 1 the second y, which gives the corners in strip
        // order: 0 and 1 at y1, 2 and 3 at y2.
        const Float4 clip = frame.Clip(i % 2 ? rect.x2 : rect.x1, i / 2 ? rect.y2 : rect.y1);
        packer.Put(Type::kFloat2, clip[0], clip[1]);
      }
    }
    return bytes;
  }

  // Green colours in stream 0, from the packet or from guest memory, and positions in stream 1.
  static DrawCommand Colored(BackendHarness& harness, PacketBuilder& frame,
                             const std::vector<uint8_t>& positions, uint32_t colors,
                             bool inline_colors) {
    std::vector<uint8_t> bytes(4 * colors);
    game::VertexPacker packer(bytes.data());
    for (uint32_t i = 0; i < colors; ++i) packer.Put(Type::kColor, 0, 1, 0, 1);
    DrawCommand draw;
    Declare(draw, {{0, 0, Type::kColor, Usage::kColor}, {1, 0, Type::kFloat2, Usage::kPosition}});
    const auto size = static_cast<uint32_t>(bytes.size());
    draw.streams[0] = {inline_colors ? 0 : harness.guest().Store(bytes), size, 0, 4, 2};
    if (inline_colors) {
      draw.inline_data = true;
      draw.inline_vertex_offset = frame.Append(bytes);
      draw.inline_vertex_bytes = size;
    }
    draw.streams[1] = {harness.guest().Store(positions), static_cast<uint32_t>(positions.size()), 0,
                       8, 2};
    return draw;
  }
};
SARN_FOR_BOTH_HOSTS(FreshMemory);

// Vertices past a stream's data are zero, which is transparent black; the checked draw is the
// frame's last, so that nothing after it writes the upload memory that follows its own.
TEST_P(FreshMemory, NoDrawReadsUploadBytesThatItDidNotWrite) {
  constexpr Rect kFirst = {16, 8, 48, 40}, kSecond = {64, 8, 96, 40};
  // A case that leaves green or transparent empty skips that check, and does not demand that the
  // colour is absent. The cvars are handed to the harness when it is built.
  struct Case {
    const char* what;
    std::function<void(BackendHarness&, PacketBuilder&)> frame;
    std::optional<Rect> green;
    std::optional<Rect> transparent;
    std::map<std::string, std::string> cvars;
  };
  const auto past_a_guest_stream = [&](BackendHarness& harness, PacketBuilder& frame) {
    DrawCommand draw = Colored(harness, frame, Strips(frame, {kFirst, kSecond}), 4, false);
    draw.primitive = kTriangleStrip;
    draw.start = 4;
    draw.count = 4;
    frame.Draw(draw);
  };
  const Case cases[] = {
      {"indices that the base vertex moves past the colours",
       [&](BackendHarness& harness, PacketBuilder& frame) {
         DrawCommand draw = Colored(harness, frame, Strips(frame, {kFirst, kSecond}), 4, true);
         draw.primitive = kTriangleList;
         draw.count = 6;
         // The indices reach from 0 to 3, which the four colours would cover, but the base moves
         // them to 4 to 7. A bound taken from the indices alone would miss that.
         draw.base_vertex = 4;
         const std::vector<uint8_t> indices = PackIndices({0, 1, 2, 2, 1, 3}, false);
         draw.indexed = true;
         draw.ib_address = harness.guest().Store(indices);
         draw.ib_size = indices.size();
         frame.Draw(draw);
       },
       std::nullopt, kSecond},
      {"a strip past the end of a guest stream", past_a_guest_stream, std::nullopt, kSecond},
      // Without the scratch, whose bytes are zero until a larger conversion has used them.
      {"a strip past the end of a guest stream converted in place",
       past_a_guest_stream,
       std::nullopt,
       kSecond,
       {{"sarn_native_direct_convert", "true"}}},
      {"a quad whose last vertex has no colour",
       [&](BackendHarness& harness, PacketBuilder& frame) {
         std::vector<uint8_t> quad = Strips(frame, {kFirst});
         // Each position is 8 bytes, so this swaps vertices 2 and 3 and turns the strip order 0,
         // 1, 2, 3 into the quad's 0, 1, 3, 2.
         std::swap_ranges(&quad[16], &quad[24], &quad[24]);
         DrawCommand draw = Colored(harness, frame, quad, 3, true);
         draw.primitive = kQuadList;
         draw.count = 4;
         frame.Draw(draw);
       },
       std::nullopt, std::nullopt},
      // The first cannot be drawn; the second's fourth corner must still be its own.
      {"a rect after one that cannot be drawn, for a shader that fetches for itself",
       [&](BackendHarness& harness, PacketBuilder& frame) {
         // The fetched colour goes unused by the pixel shader, which writes c0. What this case
         // checks is the shape: the green rectangle must be complete, its computed corner
         // included.
         frame.SetShaders(harness.Install(
             "r0 = vfetchIndirect(kColor0, iVertexId); oPos = iPosition0; oColor0 = r0;",
             "oC0 = c0;"));
         frame.SetPixelConstant(0, ColorOf(kGreen));
         std::vector<uint8_t> corners(3 * 8);
         game::VertexPacker nan(corners.data());
         // NaN positions make the first rect impossible to complete. The second takes vertices 3
         // to 5, three corners of the square, and leaves the fourth to the backend.
         for (int i = 0; i < 3; ++i) nan.Put(Type::kFloat2, NAN, NAN);
         const std::vector<uint8_t> square = Strips(frame, {kFirst});
         corners.insert(corners.end(), square.begin(), square.begin() + 3 * 8);
         DrawCommand draw = Colored(harness, frame, corners, 6, false);
         draw.primitive = kRectList;
         draw.count = 6;
         frame.Draw(draw);
       },
       kFirst,
       std::nullopt,
       {{"sarn_native_rect_gs", "false"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BackendHarness harness(
        {.host = GetParam(),
         .cvars = c.cvars,
         .check_synchronization = true,
         .prepare_device = [](SpyDevice& device) { device.fresh_upload_byte = kFreshByte; }});
    PacketBuilder frame;
    frame.SetShaders(harness.Install("oC0 = iColor0;"));
    frame.Clear(kClearColor, kBlack);
    c.frame(harness, frame);
    const Picture picture = harness.Show(frame);
    // The mask keeps red and blue. Green, black and transparent black all give 0, while a pixel
    // made of the fresh byte, 0x7F7F7F7F, gives 0x007F007F.
    EXPECT_EQ(std::ranges::count_if(picture.texels,
                                    [](uint32_t argb) { return (argb & 0x00FF00FF) != 0; }),
              0);
    if (c.green) {
      EXPECT_EQ(picture.RectOf(kGreen), c.green);
    }
    if (c.transparent) {
      EXPECT_EQ(picture.RectOf(0), c.transparent);
    }
    // A frame where nothing was drawn would pass the red and blue check, so some pixel must be
    // green or transparent.
    EXPECT_GT(picture.Count(kGreen) + picture.Count(0), 0u);
  }
}

TEST_P(Geometry, IndicesBeyondTheDataAreNotRead) {
  DrawCommand list = GuestRect(kSquare, kTriangleList);
  SetIndices(list, {0, 1, 2, 2, 1, 3});
  // Six indices are stored but the count claims 2^32 - 1. The count must be cut to the data before
  // it is multiplied by an index size, as the product no longer fits 32 bits.
  list.count = 0xFFFFFFFF;
  frame_.Draw(list);
  EXPECT_EQ(Show().RectOf(kRed), kSquare);

  // The quad's missing corner becomes vertex 0.
  DrawCommand quad = GuestRect(kSquare, kQuadList);
  // With vertex 0 put in for the missing one, the corners are 1, 3, 2, 0, which is the full square
  // walked round.
  SetIndices(quad, {1, 3, 2});
  frame_.Draw(quad);
  EXPECT_EQ(Show().RectOf(kRed), kSquare);

  DrawCommand rects = GuestRect(kSquare, kRectList);
  // Indices 0, 1, 2 make a complete rect. The second has just 3 and 2; even with vertex 0 as its
  // third corner it would cover the same square, so nothing may appear outside it.
  SetIndices(rects, {0, 1, 2, 3, 2});
  rects.count = 6;
  frame_.Draw(rects);
  EXPECT_EQ(Show().RectOf(kRed), kSquare);
}

TEST_P(Geometry, AStaticSceneCreatesNothingOnceBothSlotsHaveDrawnIt) {
  DrawCommand indexed = GuestRect(kSquare, kTriangleList);
  SetIndices(indexed, {0, 1, 2, 2, 1, 3});
  indexed.count = 6;
  const DrawCommand rect = GuestRect({100, 8, 132, 40}, kRectList);
  const auto draw_scene = [&] {
    frame_.Draw(indexed);
    frame_.Draw(rect);
    frame_.DrawRect({200, 8, 232, 40});
    return Show();
  };
  const Picture first = draw_scene();
  // The second frame lets the other slot make its own resources. Resetting the counters any
  // earlier would count those as new.
  draw_scene();
  SpyDevice& device = harness_.device();
  device.buffers_made = device.textures_made = device.pipelines_made = 0;
  // Four more frames use both slots repeatedly, and each must match the first picture, so a cached
  // resource cannot be reused with wrong contents.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(draw_scene(), first);
  EXPECT_EQ(device.buffers_made + device.textures_made + device.pipelines_made, 0u);
}

TEST_P(Geometry, ARewrittenVertexShowsInTheNextFrame) {
  for (const uint32_t primitive : {kTriangleStrip, kRectList}) {
    const DrawCommand draw = GuestRect(kSquare, primitive);
    for (int32_t x = 0; x < 24; x += 4) {
      const Rect moved = {x, 8, x + 32, 40};
      // The address and size stay the same and only the contents change, so a cache that looks at
      // the address alone would keep showing the old position.
      harness_.guest().Write(draw.streams[0].address, Corners(moved));
      frame_.Draw(draw);
      EXPECT_EQ(Show().RectOf(kRed), moved) << primitive;
    }
  }
}

TEST_P(Geometry, ARewriteBetweenTheSpotChecksOfALargeBufferShowsWithinEightFrames) {
  constexpr uint32_t kFirstVertex = 100;
  DrawCommand draw = GuestRect(kSquare);
  // The buffer is 256 KiB and the vertices drawn occupy 32 bytes from byte 800. A check that
  // samples the buffer can miss so small a change for a while.
  draw.streams[0] = GuestStream(std::vector<uint8_t>(256 << 10), 8);
  draw.start = kFirstVertex;
  // Draws the scene in the given number of frames and returns what the last one shows. The earlier
  // ones are submitted without reading back.
  const auto show_after = [&](int frames) {
    for (; frames > 1; --frames) {
      frame_.Draw(draw);
      harness_.Submit(frame_.packet());
      frame_.Restart();
    }
    frame_.Draw(draw);
    return Show().RectOf(kRed);
  };
  // The vertices are all zero, so the square collapses to a point and leaves no red pixel.
  EXPECT_EQ(show_after(1), std::nullopt);
  harness_.guest().Write(draw.streams[0].address + 8 * kFirstVertex, Corners(kSquare));
  EXPECT_EQ(show_after(8), kSquare);

  // With the exact cache on, the next write has to show in the very first frame instead of within
  // eight.
  harness_.SetCvar("sarn_native_exact_cache", "true");
  harness_.guest().Write(draw.streams[0].address + 8 * kFirstVertex, Corners({0, 0, 8, 8}));
  EXPECT_EQ(show_after(1), (Rect{0, 0, 8, 8}));
}

TEST_P(Geometry, AWriteThatTheWatchMissesShowsWithin64Frames) {
  harness_.SetCvar("sarn_native_write_watch", "true");
  ASSERT_TRUE(write_watch::Enabled());
  write_watch::Touch(0, 1);
  const DrawCommand draw = GuestRect(kSquare);
  const auto shown = [&] {
    frame_.Draw(draw);
    return Show().RectOf(kRed);
  };
  EXPECT_EQ(shown(), kSquare);
  // Writes through the memory view directly and not through guest().Write, so the watch gets no
  // notice of the change.
  std::ranges::copy(Corners(kScreen),
                    PhysicalMemory::OfRuntime().From(draw.streams[0].address).begin());
  // Taking the first draw as frame 0, the idle frames are 1 to 62. The next draw is frame 63 and
  // still shows the old square, and the one after it, frame 64, must show the new vertices.
  Idle(62);
  EXPECT_EQ(shown(), kSquare) << "a watched buffer is not read";
  EXPECT_EQ(shown(), kScreen);
}

TEST_P(Geometry, TheWatchsVerificationCountsTheBufferChangesThatItMissed) {
  const LogLines log;
  harness_.SetCvar("sarn_native_write_watch", "true");
  harness_.SetCvar("sarn_native_write_watch_verify", "true");
  ASSERT_TRUE(write_watch::Enabled());
  write_watch::Touch(0, 1);
  const DrawCommand draw = GuestRect(kSquare);
  frame_.Draw(draw);
  harness_.Submit(frame_.packet());
  std::ranges::copy(Corners(kScreen),
                    PhysicalMemory::OfRuntime().From(draw.streams[0].address).begin());
  // Together with the submission above this makes 300 frames, after which exactly one summary line
  // is expected. The packet is not restarted, so the same draw is in each frame.
  for (int frame = 1; frame < 300; ++frame) harness_.Submit(frame_.packet());
  harness_.Finish();
  const std::vector<std::string> lines = log.Containing("write watch per frame");
  ASSERT_THAT(lines, testing::SizeIs(1));
  // The first number must not be zero, since the direct write above went unseen. The second must
  // be zero, so the change may not be blamed on a write after the harvest.
  EXPECT_THAT(lines[0], testing::ContainsRegex(" [1-9][0-9]* changes missed, 0 written after the "
                                               "harvest \\(verify\\)"));
}

// Lengths around each of the copy's strides: four vectors, one vector, one unit.
TEST(CopySwapped, ReversesEveryUnitAndLeavesAShortTailAlone) {
  std::vector<uint8_t> source(100);
  // The source holds 1 to 100, so no byte equals the 0xEE that fills the target, and an unwritten
  // byte can be told from a copied one.
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i + 1);
  for (const size_t unit : {2, 4}) {
    for (const size_t length : {0, 3, 4, 15, 16, 18, 47, 48, 63, 64, 66, 80, 99, 100}) {
      std::vector<uint8_t> target(source.size(), 0xEE);
      (unit == 4 ? CopySwapped<uint32_t> : CopySwapped<uint16_t>)({source.data(), length},
                                                                  target.data());
      std::vector<uint8_t> expected(source.size(), 0xEE);
      // Builds the result one unit at a time. For unit 4 and length 18, bytes 0 to 15 are reversed
      // in fours and bytes 16 and 17 keep 0xEE. The whole target is compared, so a write past the
      // length fails as well.
      for (size_t at = 0; at + unit <= length; at += unit) {
        std::reverse_copy(source.begin() + at, source.begin() + at + unit, expected.begin() + at);
      }
      EXPECT_EQ(target, expected) << "unit " << unit << ", length " << length;
    }
  }
}

TEST(ConversionScratch, ConvertsStraightIntoTheTargetOnlyWhenAsked) {
  for (const bool direct : {false, true}) {
    const ScopedCvar cvar("sarn_native_direct_convert", direct ? "true" : "false");
    ConversionScratch scratch;
    std::array<uint8_t, 4> target{};
    const uint8_t* written = nullptr;
    scratch.ConvertInto(target.data(), target.size(), [&](uint8_t* bytes) {
      written = bytes;
      std::fill_n(bytes, 4, 7);
    });
    // The pointer given to the callback tells whether the scratch was used. In both modes the
    // target must hold the bytes afterwards, so the indirect one has to copy them over.
    EXPECT_EQ(written == target.data(), direct);
    EXPECT_THAT(target, testing::Each(7));
  }
}

TEST_P(Geometry, ARectThatKeepsChangingStopsCreatingBuffers) {
  const DrawCommand draw = GuestRect(kSquare, kRectList);
  for (int32_t i = 0; i < 10; ++i) {
    // The first three frames may still create buffers while the cache learns that this rect
    // changes. From the fourth on, the left edge still moves each frame but no new buffer is
    // allowed.
    if (i == 3) harness_.device().buffers_made = 0;
    harness_.guest().Write(draw.streams[0].address, Corners({i, 0, 100, 100}));
    frame_.Draw(draw);
    harness_.Submit(frame_.packet());
    frame_.Restart();
  }
  EXPECT_EQ(harness_.device().buffers_made, 0u);
}

TEST_P(Geometry, IdleBuffersAreReleasedAndComeBackWhenDrawnAgain) {
  harness_.SetCvar("sarn_native_buffer_budget_mb", "2");
  const LogLines log;
  std::vector<uint8_t> vertices = Corners(kSquare);
  vertices.resize(1 << 20);
  std::vector<DrawCommand> draws(3, GuestRect(kSquare));
  // Each stream is stored separately, so equal contents still give three cached buffers of 1 MiB
  // against a budget of 2 MB.
  for (DrawCommand& draw : draws) draw.streams[0] = GuestStream(vertices, 8);
  draws.push_back(GuestRect({100, 8, 132, 40}, kRectList));
  for (const DrawCommand& draw : draws) frame_.Draw(draw);
  const Picture before = Show();

  Idle(330);
  EXPECT_THAT(
      log.Containing("buffer budget"),
      testing::ElementsAre("[native] buffer budget: released 2 buffers (2 MB), 1 MB cached"));
  harness_.device().buffers_made = 0;
  for (const DrawCommand& draw : draws) frame_.Draw(draw);
  EXPECT_EQ(Show(), before);
  // The two, the rect's, and the upload ring of the slot that had drawn nothing so far.
  EXPECT_EQ(harness_.device().buffers_made, 4u);
}

// One guest buffer read two ways in a frame, as by two vertex declarations, whose seeds a cheap mix
// of the record hardly tells apart: here they differ in the top bit alone.
TEST(GuestBuffersTest, OneBufferConvertedTwoWaysInAFrameKeepsBothCopies) {
  Gpu gpu;
  FrameSlot slot(gpu.device());
  PreHasher pre_hasher;
  ConversionScratch scratch;
  GuestBuffers buffers(gpu.device(), pre_hasher, scratch);
  const std::vector<uint8_t> guest(64, 7);
  const StreamDesc record = {0x10000, 64, 0, 16, 2};
  constexpr uint64_t kSeed = 0x1234;
  std::vector<uint8_t> conversions;
  // Each conversion fills the target with its own number and records that it ran, so the test can
  // tell a cached copy from a repeated conversion.
  const auto convert = [&](uint8_t way) {
    return [&conversions, way](uint8_t* target) {
      conversions.push_back(way);
      std::fill_n(target, 64, way);
    };
  };
  BareFrame parts(gpu.device());
  gpu.Run([&](rhi::RenderCommandList& list) {
    Frame frame = parts.For(list, 1, slot);
    buffers.StartFrame();
    const rhi::RenderBuffer* first =
        buffers.GuestBuffer(frame, {BufferName(record, kSeed), 0x10000, guest, 64}, convert(1));
    // The shift binds tighter than the xor, so this flips bit 63 of the seed. Address, size and
    // guest bytes are the same as before, which leaves the name as the sole difference.
    const rhi::RenderBuffer* second = buffers.GuestBuffer(
        frame, {BufferName(record, kSeed ^ uint64_t{1} << 63), 0x10000, guest, 64}, convert(2));
    EXPECT_NE(first, second);
    EXPECT_EQ(
        buffers.GuestBuffer(frame, {BufferName(record, kSeed), 0x10000, guest, 64}, convert(3)),
        first);
  });
  // The third request repeats the first name, so it must return the first buffer without running
  // its conversion: 3 may not appear.
  EXPECT_EQ(conversions, (std::vector<uint8_t>{1, 2}));
  slot.retired.Release();
}

TEST(UploadRingTest, AlignsMovesToANewChunkAndRefusesWhatFitsNone) {
  constexpr uint64_t kChunk = UploadRing::kChunkBytes;
  Gpu gpu;
  SpyDevice device(gpu.device());
  UploadRing ring(device);
  const UploadRing::Allocation first = ring.Allocate(48, 16).value();
  // The first allocation ends at byte 48, and an alignment of 256 moves this one to byte 256.
  // Offset, CPU pointer and device address must advance together.
  const UploadRing::Allocation second = ring.Allocate(8, 256).value();
  EXPECT_EQ(second.offset, 256u);
  EXPECT_EQ(second.data, first.data + 256);
  EXPECT_EQ(second.device_address, first.device_address + 256);
  EXPECT_FALSE(ring.Allocate(kChunk + 1, 16));

  // A whole chunk does not fit behind the bytes already taken, so the ring must make a new one.
  // When that fails it returns nothing and must stay usable, as the same request succeeds next.
  device.refuse_buffers = true;
  EXPECT_FALSE(ring.Allocate(kChunk, 16));
  device.refuse_buffers = false;
  const UploadRing::Allocation whole = ring.Allocate(kChunk, 16).value();
  EXPECT_NE(whole.buffer, first.buffer);
  EXPECT_EQ(whole.offset, 0u);

  ring.Restart();
  // After Restart the ring hands out its first chunk again from the start. The count of 2 shows
  // that both chunks are kept and that the refused one was not added.
  EXPECT_EQ(ring.Allocate(0, 16).value().data, first.data);
  EXPECT_EQ(ring.chunk_count(), 2u);
}

}  // namespace
}  // namespace sarn::test
