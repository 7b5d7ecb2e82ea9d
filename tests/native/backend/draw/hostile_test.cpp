// Packets that the game could only cause by going wrong. None may crash, upset the validation layer
// or keep the next draw from rendering; AddressSanitizer watches what is read and written.
#include <cmath>
#include <random>

#include "tests/native/backend/draw/scene.h"

namespace sarn::test {
namespace {

using namespace native;
using namespace xenos_regs;

constexpr uint32_t kHuge = 0xFFFFFFFF;
constexpr uint32_t kLastGuestBytes = 0x1FFFFFF0;

// The bad draws go first and one good draw last into the same frame, so a bad draw that upsets the
// state or the command list shows up as a missing or misshapen green square.
class Hostile : public Scene {
 protected:
  // A draw that is valid as it stands: four indices of two bytes each give the 8 in ib_size.
  // Spoiling one field of it is then the only reason to skip it.
  DrawCommand IndexedSquare() {
    DrawCommand draw = GuestRect(kSquare);
    draw.indexed = true;
    draw.ib_address = harness_.guest().Store(PackIndices({0, 1, 2, 3}, false));
    draw.ib_size = 8;
    return draw;
  }

  void ExpectNextDrawRenders() {
    const Rect rect = {400, 400, 440, 440};
    frame_.FillRect(rect, kGreen);
    EXPECT_EQ(Show().RectOf(kGreen), rect);
    // Later rounds draw with whatever constant is set. If it stayed green, a bad draw that did
    // render would blur into the green rectangle that the next call measures.
    frame_.SetPixelConstant(0, ColorOf(kRed));
  }
};
SARN_FOR_BOTH_HOSTS(Hostile);

TEST_P(Hostile, ADrawThatPointsOutsideItsDataIsSkipped) {
  using Spoil = void (*)(DrawCommand&);
  const Spoil spoilers[] = {
      [](DrawCommand& draw) { draw.regs_offset = 0x7FFFFF00; },
      [](DrawCommand& draw) { draw.fetch_offset = kFenceArenaBit; },
      [](DrawCommand& draw) { draw.vs_consts_offset = kHuge; },
      [](DrawCommand& draw) { draw.ps_consts_offset = 0x7FFFFFFF; },
      [](DrawCommand& draw) { draw.element_count = 17; },
      [](DrawCommand& draw) { draw.element_count = -1; },
      [](DrawCommand& draw) { draw.count = 0; },
      [](DrawCommand& draw) { draw.streams[0].address = 0; },
      [](DrawCommand& draw) { draw.streams[0].address = kLastGuestBytes; },
      [](DrawCommand& draw) { draw.streams[0].size = kHuge; },
      [](DrawCommand& draw) { draw.streams[0].offset = draw.streams[0].size; },
      [](DrawCommand& draw) { draw.streams[0] = {0x1000, 256 << 20, 0, 0}; },
      [](DrawCommand& draw) { draw.ib_address = 0; },
      [](DrawCommand& draw) { draw.ib_size = 1; },
      [](DrawCommand& draw) { draw.ib_size = kHuge; },
      [](DrawCommand& draw) { draw.inline_data = true; },
      [](DrawCommand& draw) { draw.inline_index_bytes = kHuge; },
      [](DrawCommand& draw) { draw.index_snapshot_bytes = 1 << 30; },
      [](DrawCommand& draw) { draw.snapshot_vertices = 0x20000001; },
      [](DrawCommand& draw) {
        draw.snapshot_vertices = 4;
        draw.stream_snapshot_offsets[0] = kFenceArenaBit;
      },
  };
  const DrawCommand square = IndexedSquare();
  // The flicker catch keeps a note of each draw, also of one that is skipped.
  for (const char* notes : {"false", "true"}) {
    harness_.SetCvar("sarn_native_flicker_catch", notes);
    for (const uint32_t primitive : {kTriangleStrip, kTriangleFan, kQuadList, kRectList}) {
      for (const Spoil spoil : spoilers) {
        DrawCommand& draw = frame_.Draw(square);
        draw.primitive = primitive;
        // Only the copy in the frame is spoiled; the square itself is const and serves every
        // round.
        spoil(draw);
      }
      ExpectNextDrawRenders();
      // The count is exact: all 20 spoiled draws must be skipped, and the closing green one must
      // not be.
      EXPECT_EQ(harness_.stats().skipped, std::size(spoilers)) << primitive;
    }
    // With notes on there are 21, 20 skipped draws and the green one. The string_view makes this
    // compare text; two plain char pointers would compare addresses.
    EXPECT_EQ(harness_.backend().LastNotes().size(),
              notes == std::string_view("true") ? std::size(spoilers) + 1 : 0);
  }
}

TEST_P(Hostile, AnUploadLargerThanAChunkIsSkipped) {
  for (const uint32_t primitive : {kTriangleFan, kQuadList, kRectList}) {
    frame_.Draw(GuestRect(kSquare, primitive)).count = kHuge;
  }
  // Four bytes become sixteen.
  const std::vector<uint8_t> vertices(17 << 20);
  DrawCommand& grows = frame_.DrawRect(kSquare);
  Declare(grows, {{0, 0, Type::kUByte4, Usage::kPosition}});
  grows.streams[0].stride = 4;
  // The packet really holds all 17 MiB, so the range is valid and only the growth is at fault: 17
  // MiB at 4 bytes a vertex becomes 68 MiB at 16.
  grows.inline_vertex_offset = frame_.Append(vertices);
  grows.inline_vertex_bytes = vertices.size();
  ExpectNextDrawRenders();
  // Three draws with a huge count and the one that grows.
  EXPECT_EQ(harness_.stats().skipped, 4u);
}

TEST_P(Hostile, CommandsThatNameNoRecordAreIgnored) {
  // The commands are pushed straight into the packet, each with an index far past the end of any
  // list.
  for (uint8_t kind = 0; kind < 6; ++kind) {
    frame_.packet().commands.push_back({CommandKind{kind}, kHuge});
  }
  ExpectNextDrawRenders();
}

TEST_P(Hostile, AbsurdRegistersAreSurvived) {
  const DrawCommand square = GuestRect(kSquare);
  for (const Register reg : {kViewportXScale, kViewportXOffset, kViewportYScale, kViewportYOffset,
                             kViewportZScale, kViewportZOffset, kPolyOffsetFrontOffset}) {
    // 1e-40 is a denormal, below the smallest normal float of about 1.2e-38. Zero comes last, so
    // the polygon offset, which is the last register tried, ends at zero.
    for (const float value : {NAN, INFINITY, -1e30f, -20000.0f, 9000.0f, 1e-40f, 0.0f}) {
      frame_.Set(kDepthControl, 0x72);
      frame_.Set(kModeControl, 1 << 11);
      frame_.SetFloat(reg, value);
      frame_.Draw(square);
    }
    // Undoes the spoiled viewport register, so that each is tried with the others at sane values.
    frame_.SetViewport(0, 0, 1280, 720);
  }
  for (const uint32_t surface : {0u, 1u, 3u << 16 | 64}) {
    frame_.Set(kSurfaceInfo, surface);
    // The left edge lies at 0x3FFF and the right at 0, so the scissor is inside out.
    frame_.SetScissor({0x3FFF, 0, 0, 0x3FFF});
    frame_.Draw(square);
  }
  // The green square at 400 to 440 needs a surface that can hold it again.
  frame_.SetSurface(1280, 720);
  ExpectNextDrawRenders();
}

TEST_P(Hostile, RandomGeometryIsSurvived) {
  // The seed is fixed and the numbers are reduced with % instead of a library distribution, whose
  // results may differ between standard libraries, so a failure repeats everywhere.
  std::mt19937 random(7);
  // A value listed twice is twice as likely: the element offset below is 0 in two of five picks,
  // which leaves enough draws intact to get through.
  const auto pick = [&](std::initializer_list<uint32_t> values) {
    return values.begin()[random() % values.size()];
  };
  const auto number = [&] { return pick({0, 1, 3, 4, 7, 8, 32, 33, 1000, 0x7FFFFFFF, kHuge}); };
  const DrawCommand square = IndexedSquare();
  frame_.SetScissor(kSquare);
  for (int i = 0; i < 3000; ++i) {
    DrawCommand& draw = i % 2 ? frame_.Draw(square) : frame_.DrawRect(kSquare);
    draw.primitive = pick({kTriangleList, kTriangleFan, kRectList, kQuadList});
    draw.index32 = random() % 2;
    draw.indexed = random() % 2;
    draw.elements[0].offset = pick({0, 0, 2, 8, 0xFFFF});
    draw.base_vertex = pick({0, 0, number()});
    // Every draw claims the same hash while sizes and strides differ, so a lookup by hash alone
    // would hand one draw the data of another.
    draw.data_hash = 1;
    uint32_t* const fields[] = {&draw.start,
                                &draw.count,
                                &draw.ib_size,
                                &draw.streams[0].size,
                                &draw.streams[0].offset,
                                &draw.streams[0].stride,
                                &draw.first_vertex,
                                &draw.snapshot_vertices,
                                &draw.inline_vertex_bytes,
                                &draw.inline_index_bytes,
                                &draw.index_snapshot_bytes};
    // The value is drawn before the field, as an assignment evaluates its right side first. The
    // same field may come up again, so one to three fields change.
    for (int changes = 0; changes < 3; ++changes) *fields[random() % std::size(fields)] = number();
  }
  // The green square lies outside kSquare and would be cut away if the scissor stayed.
  frame_.SetScissor({});
  ExpectNextDrawRenders();
  // Both bounds guard the mix: if nearly all draws were skipped, or nearly none, one of the two
  // paths would hardly be tried.
  EXPECT_GT(harness_.stats().draws, 500u);
  EXPECT_GT(harness_.stats().skipped, 500u);
}

}  // namespace
}  // namespace sarn::test
