/*
 * Feeds the capture pointers, sizes and object fields that make no sense, and checks that a bad
 * one costs no more than the value or the command it belongs to. Each test then passes through
 * TearDown, which draws from good buffers again and expects that frame to come out whole. Finish
 * plays the renderer's part in a frame, so that copies made at fences are in the packet before a
 * test reads it.
 */
#include "native/capture/capture.h"
#include "native/packet/draw_data.h"
#include "standin/game/d3d/functions.h"
#include "tests/native/capture/capture_fixture.h"

namespace sarn::test {
namespace {

// The tests count on nothing being mapped here; a mapping would turn the expected refusals into
// reads.
constexpr uint32_t kUnmapped = 0x30000000;

class HostileGuest : public CaptureFixture {
 protected:
  // A test may leave its own stream or shader bound, so the fixture's are set again first. Draw(1)
  // starts at vertex 1, hence 101 to 103.
  void TearDown() override {
    game_->SetStreamSource(0, vertices_, 0, 4);
    game_->SetVertexShader(vertex_shader_);
    Draw(1);
    PassFence();
    FramePacket& packet = Finish();
    ASSERT_EQ(Outline(packet), "D1");
    EXPECT_THAT(CopiedVertices(packet, packet.draws[0]), ElementsAre(101, 102, 103));
    EXPECT_LT(packet.arena.capacity(), 64u << 20) << "a refused size was allocated";
  }

  FramePacket& Finish() {
    FramePacket& packet = Swap();
    feedback_.ApplyFenceCopies(packet);
    feedback_.FenceCopiesRecorded(packet.frame);
    return packet;
  }
};

TEST_F(HostileGuest, RangesOutsideMemoryGetNoHashNorCopyButTheDrawsStay) {
  const ScopedCvar check("sarn_native_check_draw_data", "true");
  // Sixteen bytes below 0xC0000000, so a longer range from here crosses that address.
  constexpr uint32_t kNearTheEnd = 0xBFFFFFF0;
  for (const char* snapshots : {"false", "true"}) {
    const ScopedCvar snapshot("sarn_native_snapshot_draws", snapshots);
    const game::Buffer indices = BindIndices({0, 0});
    // Products and sums must not be taken in 32 bits: at two or four bytes an index, a start of
    // 0x80000000 wraps to byte 0 and would look readable, and 0xFFFFFFFF + 0xFFFFFFFF wraps to
    // 0xFFFFFFFE.
    game_->DrawIndexed(Primitive::kTriangles, 0, 0x80000000, 3);
    game_->DrawIndexed(Primitive::kTriangles, 0, 0, 0x80000001);
    game_->Draw(Primitive::kTriangles, 0x80000000, 3);
    game_->Draw(Primitive::kTriangles, 0xFFFFFFFF, 0xFFFFFFFF);
    Store(indices.object + game::buffer_word::kAddress, {kNearTheEnd, 0xFFFFFFFF});
    game_->DrawIndexed(Primitive::kTriangles, 0, 0, 300);
    game_->DrawIndexed(Primitive::kTriangles, 0, 0x40000000, 3);
    const game::Buffer stream = game_->CreateVertexBuffer(16);
    // Three vertices of 64 bytes overrun the 16 bytes left; with the offset 0x100 below, even the
    // first vertex starts past the end.
    Store(stream.object + game::buffer_word::kAddress, {kNearTheEnd, 0x3FFFFFE});
    game_->SetStreamSource(0, stream, 0, 64);
    Draw();
    game_->SetStreamSource(0, stream, 0x100, 4);
    Draw();
    PassFence();

    const FramePacket& packet = Finish();
    EXPECT_THAT(packet.commands, SizeIs(8));
    for (const DrawCommand& draw : packet.draws) {
      // The check is on, so a hash equal to its seed means that no byte was fed to it.
      EXPECT_EQ(std::tuple(draw.data_hash, draw.snapshot_vertices, draw.index_snapshot_bytes),
                std::tuple(kDrawDataSeed, 0u, 0u));
    }
    // The second pass must begin with a good stream, or its index draws would run with the bad
    // one.
    game_->SetStreamSource(0, vertices_, 0, 4);
  }
}

// The device goes on pointing at the released object, so the capture meets an address that no
// longer maps when it looks the stream up for the second draw.
TEST_F(HostileGuest, ABufferReleasedWhileItStaysBoundReadsAsUnbound) {
  for (const char* mode : {"on", "shadow"}) {
    const ScopedCvar recording("sarn_native", mode);
    const game::Buffer stale = game_->CreateVertexBuffer(64);
    game_->SetStreamSource(1, stale, 0, 4);
    Draw();
    game_->Release(stale);  // The run time unmaps its object.
    Draw();
    const FramePacket& packet = Finish();
    ASSERT_THAT(packet.draws, SizeIs(2)) << mode;
    EXPECT_EQ(packet.draws[0].streams[1].address, game::Physical(stale.data)) << mode;
    EXPECT_EQ(packet.draws[1].streams[1], StreamDesc{}) << mode;
  }
  game_->SetStreamSource(1, {}, 0, 0);
}

TEST_F(HostileGuest, UnreadableInlineDataAndRectanglesDropTheirCommand) {
  Draw(1);
  // In 32 bits 0x40000001 * 4 wraps to 4 and 0xFFFFFFFF squared wraps to 1, both of which would
  // pass as tiny draws; 0x10000000 * 4 is a true 1 GiB.
  for (const auto& [count, stride] : {std::pair(0x40000001u, 4u), std::pair(0x10000000u, 4u),
                                      std::pair(0xFFFFFFFFu, 0xFFFFFFFFu)}) {
    game_->BeginVertices(Primitive::kPoints, count, stride);
    game_->EndVertices();
    game_->BeginIndexedVertices(Primitive::kPoints, 0, count, 3, game::IndexFormat::k16, stride);
    game_->BeginIndexedVertices(Primitive::kPoints, 0, 3, count, game::IndexFormat::k32, 4);
  }
  const uint32_t page = game_.guest().AllocateVirtual(4096);
  // A rectangle takes 16 bytes. At 4088 it would end at 4104, past the page, and 0x10000001 of
  // them wrap to 16 bytes. The last case ends exactly at 4096 and is the one C expected.
  for (const auto& [address, count] : {std::pair(kUnmapped, 1u), std::pair(page + 4088, 1u),
                                       std::pair(page, 0x10000001u), std::pair(page + 4080, 1u)}) {
    game_.guest().Call(sub_8380BCD8, game_->device(), count, address, 1, 0, 0, 0);
  }
  Draw(2);
  EXPECT_EQ(Outline(Finish()), "D1 C D2");
}

TEST_F(HostileGuest, AResolveWithAPointerThatCannotBeReadIsDropped) {
  Draw(1);
  const uint32_t page = game_.guest().AllocateVirtual(4096);
  const uint32_t texture = game_->CreateTexture({.width = 64, .height = 32}).object;
  // A rectangle and a colour take 16 bytes, a point 8 and a texture's header 52.
  const struct {
    uint32_t rect, texture, point, color;
  } cases[] = {
      {kUnmapped, 0, 0, 0},
      {page + 4088, 0, 0, 0},
      {0, kUnmapped, 0, 0},
      {0, page + 4048, 0, 0},
      {0, 0, kUnmapped, 0},
      {0, 0, page + 4092, 0},
      {0, 0, 0, kUnmapped},
      {0, 0, 0, page + 4088},
      {page + 4080, texture, page + 4088, page + 4080},
  };
  for (const auto& pointers : cases) {
    game_.guest().Call(sub_838045E0, game_->device(), 0, pointers.rect, pointers.texture,
                       pointers.point, 0, 0, pointers.color);
  }
  Draw(2);
  EXPECT_EQ(Outline(Finish()), "D1 R D2");
}

TEST_F(HostileGuest, AQueryWhoseDeviceCannotBeReadIsRecordedWithoutARingPosition) {
  const game::Query query = game_->CreateQuery();
  const GuestSpace memory(game_.memory());
  for (const uint32_t device : {kUnmapped, 0xFFFFFFF0u}) {
    Store(query.object + game::query_word::kDevice, {device});
    // Called directly, so that the game's own code does not follow the bad device pointer.
    ProcessCapture().OnQueryIssue(memory, query.object, game::kQueryEnd);
  }
  const FramePacket& packet = Finish();
  ASSERT_EQ(Outline(packet), "Q Q");
  EXPECT_THAT(packet.commands, testing::Each(testing::Field(&Command::ring_position, 0u)));
}

TEST_F(HostileGuest, ContainersAreReadOnlyAsFarAsTheyAreSound) {
  const struct {
    uint32_t first_part, second_part, descriptor, microcode_offset, microcode_bytes;
    // Whether the container as a whole can be read and hashed. The last three can, but their
    // descriptor or microcode range leaves the container's 0x80 bytes.
    bool known;
  } cases[] = {
      {0xFFFFFFF0, 0x50, 0x24, 0, 4, false},  // The sizes wrap to 0x40.
      {0x40, 0x8000, 0x24, 0, 4, false},      // Runs into unmapped memory.
      {0x40, 0x1000000, 0x24, 0, 4, false},       {0x40, 0x40, 0xFFFFFFFC, 0, 4, true},
      {0x40, 0x40, 0x24, 0xFFFFFFD0, 0x20, true}, {0x40, 0x40, 0x24, 0, 0xFFFFFFF0, true},
  };
  for (const auto& test : cases) {
    const uint32_t container = game_.guest().AllocateVirtual(4096);
    Store(container, {0x102A11FF, test.first_part, test.second_part, 0, 0, 0, test.descriptor, 0, 0,
                      test.microcode_offset, test.microcode_bytes});
    game_->SetPixelShader(game_->CreateShader(guest_shader::Stage::kPixel, container));
    Draw();
    const DrawCommand& draw = Finish().draws[0];
    EXPECT_EQ(draw.ps_hash != 0, test.known) << &test - cases;
    // Without usable microcode there is no telling which constants the shader reads, so all 256
    // count.
    EXPECT_EQ(std::tuple(draw.ps_ucode_hash, draw.ps_const_count), std::tuple(0u, 256));
  }
}

}  // namespace
}  // namespace sarn::test
