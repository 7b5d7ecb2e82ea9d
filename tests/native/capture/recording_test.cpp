/*
 * Plays short frames through the synthetic game's Direct3D and compares the packet that Swap hands
 * back with what the game had set. Outline reduces a packet to its commands in order, as in "C Q
 * D9", where the number is the draw's start. Tests that look at fence copies go on to call
 * ApplyFenceCopies and then FenceCopiesRecorded, the steps a renderer would take. The two tests
 * that fill an arena to its limit stand at the end, because the size they reach carries over to
 * arenas created later.
 */
#include <xxhash.h>

#include "native/packet/draw_data.h"
#include "standin/game/d3d/functions.h"
#include "tests/native/capture/capture_fixture.h"
#include "tests/support/heap.h"

namespace sarn::test {
namespace {

using Recording = CaptureFixture;

// State is changed between the two draws, so that each has to show the values in force at its own
// call and not those at the end of the frame.
TEST_F(Recording, AFrameArrivesInOrderWithTheStateTheGameSet) {
  const game::Query query = game_->CreateQuery();
  const game::Texture texture = game_->CreateTexture({.width = 64, .height = 32});
  const game::Buffer indices = game_->CreateIndexBuffer(48, game::IndexFormat::k32);
  const game::VertexElement elements[] = {
      {2, 12, game::VertexType::kHalf2, game::VertexUsage::kTexCoord, 1}};
  const game::Rect source{1, 2, 30, 40};
  const game::Point destination{5, -6};
  const game::Vec4 color{0.5f, 1, 2, 3};

  game_->Clear(0x31, 0xFF102030, 0.25f, 7);
  game_->IssueQuery(query, game::kQueryBegin);
  game_->SetRenderState(Register::kDepthControl, game::kDepthTestAndWrite);
  Draw(9);
  game_->IssueQuery(query, game::kQueryEnd);
  game_->SetRenderState(Register::kDepthControl, game::kDepthOff);
  game_->SetDeclaration(game_->CreateDeclaration(elements));
  game_->SetStreamSource(2, vertices_, 8, 16);
  // A draw records four streams, 0 to 3. This one lies past them, so its stride of 99 must not
  // turn up in the packet.
  game_->SetStreamSource(4, vertices_, 0, 99);
  game_->SetIndices(indices);
  game_->SetPixelShader({});
  game_->DrawIndexed(Primitive::kStrip, -2, 4, 5);
  game_->Resolve(texture, {0x101, &source, &destination, &color, 0.75f, 2, 3});
  const FramePacket& packet = Swap();

  ASSERT_EQ(Outline(packet), "C Q D9 Q D4 R");
  EXPECT_EQ(packet.front_buffer, game_->front_buffer().object);
  const ClearCommand& clear = packet.clears[0];
  EXPECT_EQ(std::tuple(clear.flags, clear.color, clear.depth, clear.stencil, clear.rect_count),
            std::tuple(0x31u, 0xFF102030, 0.25f, 7u, 0u));
  EXPECT_EQ(packet.Registers(clear.regs_offset).Surface().Pitch(), 1280u);
  // The second field numbers the issues of one query object from 0, and the third tells a begin
  // from an end. PublishQueryResult names an issue by the same number.
  EXPECT_THAT(packet.queries, ElementsAre(testing::FieldsAre(query.object, 0, true),
                                          testing::FieldsAre(query.object, 1, false)));

  const DrawCommand& plain = packet.draws[0];
  const uint8_t* container = game_.guest().At(vertex_shader_.container);
  EXPECT_EQ(plain.vs_hash, XXH3_64bits(container, guest_shader::ContainerSize(kVertexSource)));
  // The renderer is told of each shader once, although the vertex shader serves both draws.
  EXPECT_THAT(renderer_.shaders, ElementsAre(ShaderName(ShaderStage::kVertex, plain.vs_hash),
                                             ShaderName(ShaderStage::kPixel, plain.ps_hash)));
  // A run is a first register and a count: the fixture's vertex shader reads c0, c1 and c250.
  // Other tests choose the constants they set by this.
  EXPECT_EQ(plain.vs_constants->runs, (std::vector<ConstantUse::Run>{{0, 2}, {250, 1}}));
  EXPECT_EQ(std::tuple(plain.indexed, plain.primitive, plain.count, plain.ps_const_count),
            std::tuple(false, 4u, 3u, 4));
  EXPECT_TRUE(packet.Registers(plain.regs_offset).DepthStencil().DepthWrite());
  EXPECT_EQ(plain.rt_surface[0], game_->back_buffer().object);
  EXPECT_EQ(plain.depth_surface, game_->depth_buffer().object);

  const DrawCommand& indexed = packet.draws[1];
  const uint32_t address = game::Physical(vertices_.data);
  EXPECT_EQ(std::tuple(indexed.index32, indexed.base_vertex, indexed.ib_address, indexed.ib_size),
            std::tuple(true, -2, game::Physical(indices.data), 48u));
  // Slot 1 was not bound and stays empty between its neighbours; streams keep their slot numbers
  // and are not packed together.
  EXPECT_THAT(indexed.streams, ElementsAre(StreamDesc{address, 64, 0, 4, 2}, StreamDesc{},
                                           StreamDesc{address, 64, 8, 16, 2}, StreamDesc{}));
  EXPECT_THAT(indexed.Elements(), ElementsAre(VertexElement{2, 12, 0x2C235F, 0, 5, 1}));
  // With no pixel shader bound there is neither a hash nor a constant to record.
  EXPECT_EQ(std::tuple(indexed.ps_hash, indexed.ps_const_count), std::tuple(0u, 0));
  EXPECT_FALSE(packet.Registers(indexed.regs_offset).DepthStencil().DepthWrite());

  const ResolveCommand& resolve = packet.resolves[0];
  EXPECT_EQ(std::tuple(resolve.flags, resolve.dest_x, resolve.dest_y, resolve.clear_depth,
                       resolve.dest_level, resolve.dest_slice),
            std::tuple(0x101u, 5, -6, 0.75f, 2u, 3u));
  EXPECT_TRUE(resolve.has_src_rect && resolve.has_dest_point);
  EXPECT_EQ(resolve.src_rect, (ClearRect{1, 2, 30, 40}));
  EXPECT_THAT(resolve.clear_color, ElementsAre(0.5f, 1, 2, 3));
  // Word 8 of the header lies at byte 32 of the texture object. It is recorded as a physical
  // address, not as the guest stored it.
  EXPECT_EQ(resolve.texture_header[8], game::Physical(game_.guest().Load(texture.object + 32)));
}

// Draws refer to their fetch and constant blocks by offset, so equal offsets mean that a block was
// stored once. A block is stored anew when something the shader reads has changed. c100 is not
// read, so setting it leaves the second draw sharing all three blocks.
TEST_F(Recording, UnchangedBlocksAreSharedAndUnreadConstantsDoNotCount) {
  game_->SetConstant(ConstantBank::kVertex, 1, {1});
  Draw();
  game_->SetConstant(ConstantBank::kVertex, 100, {2});
  Draw();
  game_->SetConstant(ConstantBank::kVertex, 250, {3});
  Draw();
  game_->SetConstant(ConstantBank::kPixel, 3, {4});
  // A new texture in any slot changes the fetch block, so the last draw shares the vertex
  // constants and nothing else.
  game_->SetTexture(31, game_->front_buffer());
  Draw();
  const FramePacket& packet = Swap();

  const auto shared_with_previous = [&](size_t i) {
    const DrawCommand &draw = packet.draws[i], &previous = packet.draws[i - 1];
    return std::array{draw.fetch_offset == previous.fetch_offset,
                      draw.vs_consts_offset == previous.vs_consts_offset,
                      draw.ps_consts_offset == previous.ps_consts_offset};
  };
  EXPECT_THAT(shared_with_previous(1), ElementsAre(true, true, true));
  EXPECT_THAT(shared_with_previous(2), ElementsAre(true, false, true));
  EXPECT_THAT(shared_with_previous(3), ElementsAre(false, true, false));
  const DrawCommand& last = packet.draws[3];
  EXPECT_EQ(ConstantX(packet, last.vs_consts_offset, 1), 1);
  EXPECT_EQ(ConstantX(packet, last.vs_consts_offset, 250), 3);
  EXPECT_EQ(ConstantX(packet, last.ps_consts_offset, 3), 4);
  // The change of c250 went to a new block; writing into the shared one would have altered this
  // earlier draw too.
  EXPECT_EQ(ConstantX(packet, packet.draws[1].vs_consts_offset, 250), 0);
}

// The first pixel shader reads no further than c3, the second reads c121. Had the first draw's
// slot been kept short and then shared, the second draw would read whatever follows it in the
// arena.
TEST_F(Recording, ASlotIsNotSharedWithAShaderThatReadsBeyondIt) {
  Draw();
  game_->SetPixelShader(game_->CreateShader({guest_shader::Stage::kPixel, "oC0 = c121;"}));
  Draw();
  // Puts 4096 bytes of ones into the arena, so that a read past a short slot gives ones where c121
  // should be zero.
  Store(game_->BeginVertices(Primitive::kPoints, 1024, 4), std::vector<uint32_t>(1024, ~0u));
  game_->EndVertices();
  game_->SetPixelShader(pixel_shader_);
  game_->SetConstant(ConstantBank::kPixel, 3, {1});
  Draw();
  const FramePacket& packet = Swap();
  EXPECT_THAT(Words(packet, packet.draws[1].ps_consts_offset + 121 * 16, 16),
              ElementsAre(0, 0, 0, 0));
  // The last slot stored must also be there in full: 256 registers of 16 bytes are 4096.
  EXPECT_THAT(packet.Bytes(packet.draws.back().ps_consts_offset, 4096), SizeIs(4096));
}

// Tracks four constants over four draws, with inline values of 10 over a device that holds zeros.
// Setting a constant or flushing its group brings the device's value back into view.
TEST_F(Recording, InlineConstantsOverrideTheDeviceUntilTheyAreSetOrFlushed) {
  const std::vector<game::Vec4> tens(10, {10});
  game_->SetInlineConstants(ConstantBank::kVertex, 0, tens.data(), 2);
  // Ten registers from 250 would reach 259, while the bank ends at 255. The surplus must not spill
  // into what the draws read.
  game_->SetInlineConstants(ConstantBank::kVertex, 250, tens.data(), 10);
  game_->SetInlineConstants(ConstantBank::kPixel, 3, tens.data(), 1);
  Draw();
  game_->SetConstant(ConstantBank::kVertex, 1, {20});
  Draw();
  // A mask bit covers four of the 256 registers, counted from the top bit: bit 63 is c0 to c3,
  // which takes in the pixel shader's c3, and bit 1 is c248 to c251, which takes in c250.
  game_.guest().Call(sub_83818698, game_->device(), 1ull << 63, 0x4400);
  Draw();
  game_.guest().Call(sub_83818698, game_->device(), 1ull << 1, 0x4000);
  Draw();
  const FramePacket& packet = Swap();

  std::vector<std::array<float, 4>> seen;
  for (const DrawCommand& draw : packet.draws) {
    seen.push_back({ConstantX(packet, draw.vs_consts_offset, 0),
                    ConstantX(packet, draw.vs_consts_offset, 1),
                    ConstantX(packet, draw.vs_consts_offset, 250),
                    ConstantX(packet, draw.ps_consts_offset, 3)});
  }
  // The second draw flushes the whole group of the constant that was set, after it is captured.
  EXPECT_THAT(seen, ElementsAre(ElementsAre(10, 10, 10, 10), ElementsAre(10, 20, 10, 10),
                                ElementsAre(0, 20, 10, 0), ElementsAre(0, 20, 0, 0)));
}

// The game's 0x15 is recorded as 0x14 when a pixel shader is bound and the colour mask is not
// zero. The second draw fails on the mask and the third on the shader, so both keep 0x15.
TEST_F(Recording, DepthOnlyModeBecomesColorWhenAPixelShaderWritesIt) {
  game_->SetRenderState(Register::kEdramMode, 0x15);
  Draw();
  game_->SetRenderState(Register::kColorMask, 0);
  Draw();
  game_->SetRenderState(Register::kColorMask, 0xF);
  game_->SetPixelShader({});
  Draw();
  const FramePacket& packet = Swap();
  std::vector<uint32_t> modes;
  for (const DrawCommand& draw : packet.draws) {
    modes.push_back(packet.Registers(draw.regs_offset).Edram().word);
  }
  EXPECT_THAT(modes, ElementsAre(0x14, 0x15, 0x15));
}

// One clear command holds eight rectangles, so ten become a command of eight and one of two.
// Rectangle 7 is {140, 7, 150, 27} and rectangle 8 opens the second command.
TEST_F(Recording, ClearRectanglesBeyondTheEighthTakeAnotherClearWithTheSameRegisters) {
  std::vector<game::Rect> rects;
  for (int32_t i = 0; i < 9; ++i) rects.push_back({20 * i, i, 20 * i + 10, i + 20});
  rects.push_back({-5, 9, 12, 90});
  game_->Clear(1, 0, 1, 0, rects.data(), 10);
  // A count without a pointer is recorded as a clear with no rectangles; the count must not be
  // believed.
  game_->Clear(1, 0, 1, 0, nullptr, 10);
  const FramePacket& packet = Swap();
  ASSERT_EQ(Outline(packet), "C C C");
  const ClearCommand &first = packet.clears[0], &rest = packet.clears[1];
  EXPECT_EQ(first.rect_count, 8u);
  EXPECT_EQ(first.rects[7], (ClearRect{140, 7, 150, 27}));
  EXPECT_THAT(rest.Rects(), ElementsAre(ClearRect{160, 8, 170, 28}, ClearRect{-5, 9, 12, 90}));
  // Both commands come from a single call of the game, so they share its register image and its
  // place in the ring.
  EXPECT_EQ(std::tuple(rest.flags, rest.regs_offset, packet.commands[1].ring_position),
            std::tuple(first.flags, first.regs_offset, packet.commands[0].ring_position));
  EXPECT_EQ(packet.clears[2].rect_count, 0u);
}

// The draws bring their own vertices and indices. With the check and, in the second pass,
// snapshots turned on, a capture that still looked at the bound buffers would leave a hash, a copy
// or an index address in these commands.
TEST_F(Recording, UserPointerDrawsIgnoreTheBuffersThatAreStillBound) {
  // An ordinary draw makes the fence word known.
  Draw();
  feedback_.FenceCopiesRecorded(Swap().frame);
  const ScopedCvar check("sarn_native_check_draw_data", "true");
  for (const char* snapshots : {"false", "true"}) {
    SCOPED_TRACE(snapshots);
    const ScopedCvar snapshot("sarn_native_snapshot_draws", snapshots);
    BindIndices({0x00050006, 0x00070008});
    Store(game_->BeginVertices(Primitive::kPoints, 2, 4), {1, 2});
    game_->EndVertices();
    // Two vertices of 8 bytes and three indices of 4 bytes, so 16 and 12 bytes of inline data.
    const game::UserData data =
        game_->BeginIndexedVertices(Primitive::kTriangles, 0, 2, 3, game::IndexFormat::k32, 8);
    Store(data.vertices, {3, 4, 5, 6});
    Store(data.indices, {1, 0, 1});
    // Passing the fence gives a copy that was wrongly queued for these draws the chance to be made
    // and be seen.
    PassFence();
    FramePacket& packet = Swap();
    feedback_.ApplyFenceCopies(packet);
    feedback_.FenceCopiesRecorded(packet.frame);

    ASSERT_EQ(Outline(packet), "D0 D0");
    const DrawCommand &plain = packet.draws[0], &indexed = packet.draws[1];
    EXPECT_THAT(Words(packet, plain.inline_vertex_offset, plain.inline_vertex_bytes),
                ElementsAre(1, 2));
    EXPECT_THAT(Words(packet, indexed.inline_vertex_offset, indexed.inline_vertex_bytes),
                ElementsAre(3, 4, 5, 6));
    EXPECT_THAT(Words(packet, indexed.inline_index_offset, indexed.inline_index_bytes),
                ElementsAre(1, 0, 1));
    EXPECT_TRUE(indexed.index32);
    // Inline vertices appear as stream 0 with no guest address, a size of 2 * 8 = 16 and the
    // stride of the call.
    EXPECT_EQ(indexed.streams[0], (StreamDesc{0, 16, 0, 8, 2}));
    for (const DrawCommand& draw : packet.draws) {
      EXPECT_TRUE(draw.inline_data);
      // A hash of 0 means that none was taken, unlike the seed, which is the hash of no bytes.
      EXPECT_EQ(std::tuple(draw.ib_address, draw.snapshot_vertices, draw.index_snapshot_bytes,
                           draw.data_hash),
                std::tuple(0u, 0u, 0u, 0u));
    }
  }
}

// The frame ends between the begin and the end of the user-pointer draw. The late EndVertices must
// not attach its data to the ordinary draw that the new frame holds by then.
TEST_F(Recording, AnUnfinishedUserPointerDrawDoesNotReachIntoTheNextFrame) {
  game_->BeginVertices(Primitive::kPoints, 2, 4);
  Swap();
  Draw();
  game_->EndVertices();
  EXPECT_EQ(Swap().draws[0].inline_vertex_bytes, 0u);
}

TEST_F(Recording, SnapshotAndHashAreTakenAtTheCall) {
  const ScopedCvar check("sarn_native_check_draw_data", "true");
  const ScopedCvar snapshot("sarn_native_snapshot_draws", "true");
  Draw(2);
  const FramePacket& packet = Swap();
  const DrawCommand& draw = packet.draws[0];
  EXPECT_EQ(draw.data_hash, DrawDataHash(draw, PhysicalMemory::OfRuntime()));
  // Overwrites the guest's vertices after the call. Hashing the memory again now gives another
  // value, while the packet still holds the 102 to 104 that Draw(2) saw.
  FillVertices(200);
  EXPECT_NE(draw.data_hash, DrawDataHash(draw, PhysicalMemory::OfRuntime()));
  EXPECT_THAT(CopiedVertices(packet, draw), ElementsAre(102, 103, 104));
}

// Frames are counted from 0 in every mode. Frame 0 is presented with the capture off and gives no
// packet, not even for the draw made before the switch; frame 1 is shadowed and frame 2 is on.
TEST_F(Recording, ModesDecideWhatIsRecordedAndPacedWhileTheShadowAlwaysFollows) {
  Draw(1);
  {
    const ScopedCvar off("sarn_native", "off");
    game_->SetStreamSource(0, vertices_, 4, 12);
    Draw(2);
    game_->Present();
    EXPECT_THAT(renderer_.packets, IsEmpty());
  }
  {
    const ScopedCvar shadow("sarn_native", "shadow");
    Draw(3);
    const FramePacket& packet = Swap();
    EXPECT_EQ(Outline(packet), "D3");
    EXPECT_EQ(packet.frame, 1u);
    // The stride was set while the capture was off. Had the shadow state stopped following then,
    // this draw would show the old one.
    EXPECT_EQ(packet.draws[0].streams[0].stride, 12u);
  }
  EXPECT_EQ(Swap().frame, 2u);
  // Of the three frames, just the one swapped with the capture on is noted; the shadowed one is
  // recorded but not paced.
  EXPECT_THAT(renderer_.noted, ElementsAre(2));
}

TEST_F(Recording, AShaderObjectThatIsReusedGetsItsNewHash) {
  Draw();
  const uint32_t object = pixel_shader_.object;
  game_->Release(pixel_shader_);
  // The test means something only if the new shader lands at the old address, where a hash
  // remembered by address alone would be out of date.
  ASSERT_EQ(game_->CreateShader({guest_shader::Stage::kPixel, "oC0 = c9;"}).object, object);
  Draw();
  const FramePacket& packet = Swap();
  EXPECT_NE(packet.draws[0].ps_hash, packet.draws[1].ps_hash);
  // The count is the highest register read plus one: 4 for c3 and 10 for c9.
  EXPECT_EQ(packet.draws[0].ps_constants->count, 4u);
  EXPECT_EQ(packet.draws[1].ps_constants->count, 10u);
}

// What is captured between begin and end goes to the command buffer's own store and enters a frame
// at each run, in the order of the runs. Two runs in one frame therefore give "C D2 D0" twice, and
// D2 is absent where it was recorded.
TEST_F(Recording, ACommandBufferDrawsWhereItIsRunAndNotWhereItWasRecorded) {
  const ScopedCvar snapshot("sarn_native_snapshot_draws", "true");
  const game::CommandBuffer buffer = game_->CreateCommandBuffer();
  Draw(1);
  game_->BeginCommandBuffer(buffer);
  game_->SetConstant(ConstantBank::kVertex, 0, {5});
  game_->Clear(1, 0);
  Draw(2);
  Store(game_->BeginVertices(Primitive::kPoints, 1, 4), {77});
  game_->EndVertices();
  game_->EndCommandBuffer(buffer);
  game_->SetConstant(ConstantBank::kVertex, 0, {6});
  Draw(3);
  game_->RunCommandBuffer(buffer);
  Draw(4);
  game_->RunCommandBuffer(buffer);
  EXPECT_EQ(Outline(Swap()), "D1 D3 C D2 D0 D4 C D2 D0");

  game_->RunCommandBuffer(buffer);
  const FramePacket& later = Swap();
  ASSERT_EQ(Outline(later), "C D2 D0");
  // The replayed draw keeps the 5 set while recording, although the device has held 6 since.
  EXPECT_EQ(ConstantX(later, later.draws[0].vs_consts_offset, 0), 5);
  // Snapshots are on, yet a draw from a command buffer carries none.
  EXPECT_EQ(later.draws[0].snapshot_vertices, 0u);
  EXPECT_THAT(Words(later, later.draws[1].inline_vertex_offset, 4), ElementsAre(77));
  // The buffer was recorded in an earlier frame, so its constant blocks must have been brought
  // whole into this packet's own arena.
  for (const DrawCommand& draw : later.draws) {
    EXPECT_THAT(later.Bytes(draw.ps_consts_offset, kConstantBlockBytes),
                SizeIs(kConstantBlockBytes));
  }

  // Recording again replaces the old contents: nothing is drawn until the run, and then D5 alone.
  game_->BeginCommandBuffer(buffer);
  Draw(5);
  game_->EndCommandBuffer(buffer);
  EXPECT_EQ(Outline(Swap()), "");
  game_->RunCommandBuffer(buffer);
  EXPECT_EQ(Outline(Swap()), "D5");
}

// Follows a query through its possible answers: the game's own while no end has been issued, not
// ready, the renderer's result, an older result while a newer one is pending, and the game's again
// once the wait is over.
TEST_F(Recording, AQueryIsNotReadyThenHasItsResultOrFallsBackToTheGame) {
  const auto read = [&](game::Query query) -> std::optional<uint32_t> {
    uint32_t samples = 0;
    return game_->GetQueryData(query, samples) ? std::optional(samples) : std::nullopt;
  };
  const game::Query answered = game_->CreateQuery();
  const game::Query unanswered = game_->CreateQuery();
  const game::Query other_kind = game_->CreateQuery(8);
  // Begin and end together count as a begin, issue 0, so the game still answers. The end issued in
  // the loop below is issue 1.
  game_->IssueQuery(answered, game::kQueryBegin | game::kQueryEnd);
  EXPECT_EQ(read(answered), game::kEmulatedQuerySamples);
  for (const game::Query query : {answered, unanswered, other_kind}) {
    game_->IssueQuery(query, game::kQueryEnd);
  }
  // Two commands are from the answered query and one from the unanswered. The query of the other
  // kind is left to the game and not recorded.
  EXPECT_EQ(Outline(Swap()), "Q Q Q");
  EXPECT_EQ(read(other_kind), game::kEmulatedQuerySamples);
  EXPECT_EQ(read(answered), std::nullopt);

  feedback_.PublishQueryResult(answered.object, 1, 42);
  EXPECT_EQ(read(answered), 42u);
  game_->IssueQuery(answered, game::kQueryEnd);
  // Issue 2 has no result yet, so the result of issue 1 is given again and logged as a few frames
  // old.
  EXPECT_EQ(read(answered), 42u);
  feedback_.PublishQueryResult(answered.object, 2, 1ull << 40);
  // A late result for issue 1 must not replace that of issue 2. The latter, 1 << 40, does not fit
  // 32 bits and is read as UINT32_MAX.
  feedback_.PublishQueryResult(answered.object, 1, 7);
  EXPECT_EQ(read(answered), UINT32_MAX);

  // The unanswered query was issued in frame 0. It is still not ready after frame 7, and one more
  // swap ends the wait.
  while (Swap().frame < 7) {
  }
  EXPECT_EQ(read(unanswered), std::nullopt);
  Swap();
  EXPECT_EQ(read(unanswered), game::kEmulatedQuerySamples);

  AttachPacketConsumer(nullptr);
  // Frames 9 to 299 complete the 300 that one log line sums up.
  for (int frame = 9; frame < 300; ++frame) game_->Present();
  EXPECT_THAT(
      log_.Containing("occlusion queries"),
      ElementsAre(
          "[native] occlusion queries per 300 frames: 3 issued, results 2 native, 1 a few frames "
          "old, 2 not ready yet, 1 fell back to the command processor (2 query objects)"));
}

// Passes null where the hooks need an address. The capture then has to stand aside, leaving its
// own state and the open user-pointer draw as they were.
TEST_F(Recording, WithoutAResultAddressOrADeviceTheHooksOnlyCallTheGame) {
  const game::Query query = game_->CreateQuery();
  game_->IssueQuery(query, game::kQueryEnd);
  uint32_t samples = 0;
  ASSERT_FALSE(game_->GetQueryData(query, samples)) << "capture says that it is not ready";
  EXPECT_EQ(game_.guest().Call(sub_832BA500, query.object, 0), 1u) << "the game's own answer";

  const game::CommandBuffer buffer = game_->CreateCommandBuffer();
  const game::UserData data =
      game_->BeginIndexedVertices(Primitive::kPoints, 0, 1, 1, game::IndexFormat::k32, 4);
  // A captured command would take the open draw's data now, before the game has written it.
  game_.guest().Call(sub_838087C8, 0, buffer.object);
  Store(data.vertices, {9});
  Store(data.indices, {0});
  const FramePacket& packet = Swap();
  ASSERT_EQ(Outline(packet), "Q D0");
  EXPECT_THAT(Words(packet, packet.draws[0].inline_vertex_offset, 4), ElementsAre(9));
}

// The changes are stored straight into guest memory, so no hook sees them. The capture has to read
// the bound objects again at a draw; an object's address alone does not say that its contents are
// the same.
TEST_F(Recording, BuffersAndDeclarationsAreReadAgainWhenTheGameChangesThemInPlace) {
  const game::VertexElement elements[] = {
      {0, 0, game::VertexType::kHalf2, game::VertexUsage::kTexCoord, 0},
      {1, 4, game::VertexType::kHalf2, game::VertexUsage::kTexCoord, 1}};
  const game::Declaration declaration = game_->CreateDeclaration(elements);
  const game::Buffer moved = game_->CreateVertexBuffer(64);
  const game::Buffer elsewhere = game_->CreateVertexBuffer(64);
  game_->SetDeclaration(declaration);
  game_->SetStreamSource(1, moved, 0, 4);
  Draw();
  // The same objects: the buffer now holds other memory, and the second element another offset.
  Store(moved.object + game::buffer_word::kAddress,
        {game_.guest().Load(elsewhere.object + game::buffer_word::kAddress)});
  // The word holds the stream in its upper half and the offset in its lower: still stream 1, but
  // offset 8 in place of 4.
  Store(declaration.object + game::declaration_word::kElements +
            game::declaration_word::kElementBytes,
        {1 << 16 | 8});
  Draw();
  game_->SetStreamSource(1, {}, 0, 0);
  // The declaration loses its second element in place.
  Store(declaration.object + game::declaration_word::kCount, {1});
  Draw();
  const FramePacket& packet = Swap();

  ASSERT_THAT(packet.draws, SizeIs(3));
  EXPECT_EQ(packet.draws[0].streams[1].address, game::Physical(moved.data));
  EXPECT_EQ(packet.draws[1].streams[1].address, game::Physical(elsewhere.data));
  EXPECT_EQ(packet.draws[2].streams[1], StreamDesc{}) << "the stream was unbound";
  EXPECT_EQ(packet.draws[0].elements[1].offset, 4u);
  EXPECT_EQ(packet.draws[1].elements[1].offset, 8u);
  EXPECT_EQ(packet.draws[2].element_count, 1);
  EXPECT_EQ(packet.draws[2].elements[1], VertexElement{}) << "dumps show every element";
}

// A command written where one buffer ends belongs to the buffer that begins there.
TEST_F(Recording, CommandBuffersThatAdjoinKeepTheirOwnCommands) {
  const game::CommandBuffer first = game_->CreateCommandBuffer();
  game_->BeginCommandBuffer(first);
  Draw(1);
  game_->EndCommandBuffer(first);
  game::CommandBuffer second = game_->CreateCommandBuffer();
  // The second buffer's data now begins at the very byte where the first one's commands end, an
  // address that a search including both ends of a range would find in either.
  second.data = first.data + game_.guest().Load(first.object + game::buffer_word::kRecordedBytes);
  Store(second.object + game::buffer_word::kAddress, {second.data});
  game_->BeginCommandBuffer(second);
  Draw(2);
  game_->EndCommandBuffer(second);
  game_->RunCommandBuffer(first);
  game_->RunCommandBuffer(second);
  EXPECT_EQ(Outline(Swap()), "D1 D2");
  // Running each buffer alone shows that neither store holds the other's draw.
  game_->RunCommandBuffer(first);
  EXPECT_EQ(Outline(Swap()), "D1");
  game_->RunCommandBuffer(second);
  EXPECT_EQ(Outline(Swap()), "D2");
}

// A frame's arena starts as large as the largest so far, so that it grows once; a command buffer's
// store lives for the run and holds that buffer alone.
TEST_F(Recording, CommandBufferStoresStartSmallAfterALargeFrame) {
  FramePacket large;
  // Truncating sets the size back but leaves the capacity, so this packet, taken up as a spare,
  // makes 64 MiB the largest arena so far.
  large.arena.Grow(64 << 20);
  large.arena.Truncate(0);
  renderer_.spares.push_back(std::move(large));
  Swap();
  const size_t before = HeapBytes();
  for (int i = 0; i < 20; ++i) {
    const game::CommandBuffer buffer = game_->CreateCommandBuffer();
    game_->BeginCommandBuffer(buffer);
    Draw(1);
    game_->EndCommandBuffer(buffer);
    game_->RunCommandBuffer(buffer);
  }
  EXPECT_EQ(Swap().draws.size(), 40u);
  // Twenty stores of 64 MiB would take 1280 MiB, far over the 16 MiB allowed here.
  EXPECT_LT(HeapBytes(), before + (16 << 20));
}

// Last: every arena that the process creates from now on starts as large as this one.
TEST_F(Recording, ACommandThatWouldTakeTheArenaPastTheFenceBitIsDropped) {
  FramePacket full;
  full.arena.Grow(ByteArena::kMaxBytes);
  // As if the frame had filled its arena but for one register image.
  full.arena.Truncate(ByteArena::kMaxBytes - xenos_regs::kImageBytes - 100);
  renderer_.spares.push_back(std::move(full));
  Swap();

  const game::Query query = game_->CreateQuery();
  // The first clear takes the one register image that fits and leaves 100 bytes. The commands
  // after it that need an image of their own are dropped; the query needs no arena space and is
  // kept.
  game_->Clear(1, 0);
  game_->Clear(1, 0);
  Draw(2);
  Store(game_->BeginVertices(Primitive::kPoints, 1, 4), {5});
  game_->EndVertices();
  game_->IssueQuery(query, game::kQueryEnd);
  game_->Resolve(game_->CreateTexture({.width = 64, .height = 32}));
  const FramePacket& packet = Swap();
  EXPECT_EQ(Outline(packet), "C Q");
  EXPECT_EQ(packet.arena.size(), ByteArena::kMaxBytes - 100);
  feedback_.FenceCopiesRecorded(packet.frame);

  // A full frame must leave no trace in the next, whose draw and fence copy come out as usual.
  Draw(1);
  PassFence();
  FramePacket& next = Swap();
  feedback_.ApplyFenceCopies(next);
  ASSERT_EQ(Outline(next), "D1");
  EXPECT_THAT(CopiedVertices(next, next.draws[0]), ElementsAre(101, 102, 103));
}

TEST_F(Recording, APacketThatEndsAtTheFenceBitHasEveryConstantSlotWhole) {
  FramePacket full;
  full.arena.Grow(ByteArena::kMaxBytes);
  // Room for a draw whose every block is new, and for a few clears after it.
  full.arena.Truncate(ByteArena::kMaxBytes - xenos_regs::kImageBytes - kFetchBlockBytes -
                      2 * kConstantBlockBytes);
  renderer_.spares.push_back(std::move(full));
  Swap();

  Draw(1);
  // The clears use up what the draw leaves, so that the arena is full right behind its constant
  // slots.
  for (int i = 0; i < 8; ++i) game_->Clear(1, 0);
  const FramePacket& packet = Swap();
  ASSERT_THAT(packet.draws, SizeIs(1));
  EXPECT_THAT(packet.clears, SizeIs(testing::Lt(8))) << "the arena is full";
  const DrawCommand& draw = packet.draws[0];
  // Bytes must be able to return the whole block: a slot stored short near the end of the arena
  // would have nothing behind it to read.
  EXPECT_THAT(packet.Bytes(draw.vs_consts_offset, kConstantBlockBytes),
              SizeIs(kConstantBlockBytes));
  EXPECT_THAT(packet.Bytes(draw.ps_consts_offset, kConstantBlockBytes),
              SizeIs(kConstantBlockBytes));
}

}  // namespace
}  // namespace sarn::test
