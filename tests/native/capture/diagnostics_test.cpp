/*
 * Switches on capture's diagnostics and checks the log lines, dump files and counters that come of
 * it. The hooked tests feed in guest memory that is malformed, unreadable or foreign to the game,
 * or run just enough draws and frames to complete a reporting period, so their loop bounds and
 * expected numbers depend on each other. The clear and collapse tests call their recorder or
 * detector directly and play the game's part themselves.
 */
#include <fmt/format.h>
#include <sys/mman.h>

#include "native/capture/capture.h"
#include "native/capture/target_commands.h"
#include "support/files.h"
#include "tests/native/capture/capture_fixture.h"
#include "tests/support/temp_folder.h"

namespace sarn::test {
namespace {

using testing::HasSubstr;

class CaptureDiagnostics : public CaptureFixture {
 protected:
  // Appends words where the device's write pointer stands, then moves the pointer past them: four
  // words move it by 16 bytes. Calls in a row therefore lay their packets end to end.
  void WriteRing(const std::vector<uint32_t>& words) {
    const uint32_t pointer = game_->device() + game::device_word::kWritePointer;
    Store(game_.guest().Load(pointer), words);
    Store(pointer, {static_cast<uint32_t>(game_.guest().Load(pointer) + 4 * words.size())});
  }
};

TEST_F(CaptureDiagnostics, ShadersAreProbedAndDumpedOnce) {
  // One line for each of the two shaders that the fixture created while log_ was already
  // listening.
  EXPECT_THAT(log_.Containing("microcode ptr at +24 = "), SizeIs(2));

  const TempFolder folder;
  // The subfolder does not exist yet, so the dump has to create it.
  const ScopedCvar dump("sarn_native_shader_dump", (folder / "new").string());
  const game::Shader shader = game_->CreateShader(kPixelSource);
  const std::filesystem::path file = folder / "new" / (renderer_.shaders.back() + ".bin");
  EXPECT_THAT(*ReadFileBytes(file), ElementsAreArray(game_.guest().At(shader.container),
                                                     guest_shader::ContainerSize(kPixelSource)));
  // Marks the file: a second dump of the same shader would replace the text.
  WriteFileText(file, "kept");
  game_->CreateShader(kPixelSource);
  EXPECT_EQ(ReadFileText(file), "kept");
}

TEST_F(CaptureDiagnostics, TheShaderProbeSurvivesWildWordsAndAShortObject) {
  // The object begins 16 bytes before the end of its allocation, so the four words stored next are
  // the last ones in it and a longer probe would run past them. Taken as pointers, the first three
  // are unaligned, and 0xFFFFFFFF is the last address of all.
  const uint32_t object = game_.guest().AllocateVirtual(4096) + 4080;
  Store(object, {0x1FFFFFFF, 0xBFFFFFFF, 0xFFFFFFFF, 0xFFFFEFF0});
  ProcessCapture().AfterCreateShader(GuestSpace(*quor::system::kernel_state()->memory()),
                                     ShaderStage::kPixel, pixel_shader_.container, object);
  // Two shaders from the fixture and this one: its container is sound, so it is reported whatever
  // the object holds.
  EXPECT_THAT(renderer_.shaders, SizeIs(3));
}

TEST_F(CaptureDiagnostics, TheProbeAndTheRingScanPassOverAPhysicalPageThatCannotBeRead) {
  const ScopedCvar scan("sarn_native_pm4_scan", "true");
  const uint32_t page = game_.guest().AllocatePhysical(4096);
  const uint32_t physical = game::Physical(page);
  uint8_t* const host_page = PhysicalMemory::OfRuntime().From(physical).data();
  // From here on, a read of the page through this host view faults.
  ASSERT_EQ(mprotect(host_page, 4096, PROT_NONE), 0);

  const uint32_t object = game_.guest().AllocateVirtual(4096);
  // Both addresses of the same page, physical and guest, so that the probe meets it by either one.
  Store(object, {physical, page});
  ProcessCapture().AfterCreateShader(GuestSpace(*quor::system::kernel_state()->memory()),
                                     ShaderStage::kPixel, pixel_shader_.container, object);
  Draw();
  // The top two bits of a header are the packet's type, and bits 16 to 29 the number of words
  // behind it less one: 0xC0022F00 is type 3 with three words.
  WriteRing({0xC0022F00, physical, 0x3A0, 4});  // Constants,
  WriteRing({0xC0012700, physical, 8});         // microcode
  WriteRing({0xC0013F00, physical, 6});         // and commands in that page.
  Draw(3);
  EXPECT_EQ(Outline(Swap()), "D0 D3");
  // Gives the page back its access, or the next use of it in this process would fault.
  mprotect(host_page, 4096, PROT_READ | PROT_WRITE);
}

TEST_F(CaptureDiagnostics, ProbesAndStatisticsReportWhatTheGameDid) {
  const ScopedCvar probe("sarn_native_layout_probe", "1");
  AttachPacketConsumer(nullptr);
  const game::CommandBuffer empty = game_->CreateCommandBuffer();
  // Frames 0 to 300 make 301 swaps, one more than a reporting period of 300.
  for (int frame = 0; frame <= 300; ++frame) {
    // The base vertex goes 0, 0, 1, 1 up to 23, 23 and falls back to 0 in the next frame. It
    // changes at every second draw, which gives the 1000 changes in 2000 draws expected below.
    for (int i = 0; i < 48; ++i) game_->DrawIndexed(Primitive::kTriangles, i / 2, 0, 3);
    game_->RunCommandBuffer(empty);
    game_->Present();
  }
  EXPECT_THAT(log_.Containing("[native-probe] drawidx"), SizeIs(6));
  EXPECT_THAT(log_.Containing("viewport: 00000000 00000000 00000500 000002D0 "), SizeIs(6));
  const std::vector<std::string> changes = log_.Containing("registers changed");
  ASSERT_THAT(changes, SizeIs(6));
  EXPECT_THAT(changes[1], testing::EndsWith("(per 2000 draws): 2102x1000"));
  // A frame compares 48 x 768, 48 x 48 and 48 x 16 bytes, and copies each block once.
  EXPECT_THAT(log_.Containing("capture constants"),
              ElementsAre(HasSubstr("fetch 36/0 vs 2/0 ps 0/0")));
  // 49 register images, one fetch block, 251 + 4 constants and the padding for a whole slot.
  EXPECT_THAT(log_.Containing("packets per 300 frames: largest 51 KB, most draws 48"), SizeIs(2));
  EXPECT_THAT(log_.Containing("command buffers:"),
              ElementsAre(HasSubstr("1 known, per 300 frames 300 runs (300 with nothing")));
}

TEST_F(CaptureDiagnostics, TheRingScanCountsConstantWritesAndFindsForeignMicrocode) {
  const ScopedCvar scan("sarn_native_pm4_scan", "true");
  AttachPacketConsumer(nullptr);
  const uint32_t outer = game_.guest().AllocatePhysical(4096);
  const uint32_t inner = outer + 256;
  // The outer buffer writes 0x43A3, the last word of c232, and then calls the inner one. The inner
  // packet would count under SET_SHADER_CONSTANTS, so the 0 expected there shows that the second
  // level is not followed.
  Store(outer, {0xC0015500, 0x43A3, 1, 0xC0013F00, game::Physical(inner), 3});
  Store(inner, {0xC0015600, 0x43A0, 1});

  Draw();
  // c232 begins at word 232 * 4 = 0x3A0. These four words fill 0x39E to 0x3A1, so they touch only
  // its first half.
  WriteRing({0xC0042D00, 0x39E, 1, 2, 3, 4});                // Ends inside the leaf constant.
  WriteRing({0xC0012D00, 0x103A0, 1});                       // Not an ALU constant.
  // Bit 15 of the header keeps all three words on one register, just before c232. If the register
  // advanced, the second word would reach c232 and spoil the expected "type0 0".
  WriteRing({0x0002C39F, 1, 2, 3});                          // One register, three times.
  // The first word is a filler of type 2. The next is of type 1 and carries two words, so
  // 0xC0012D00 is data here; read as a header, it would add a SET_CONSTANT.
  WriteRing({0x80000000, 0x40000000, 0xC0012D00, 0x3A0});    // Skipped whole.
  WriteRing({0xC0022F00, game::Physical(outer), 0x3A0, 4});  // Loaded from memory.
  WriteRing({0xC0022F00, 0x1FFFFFFC, 0x3A0, 4});             // Across the end of memory.
  WriteRing({0xC0013F00, game::Physical(outer), 6});         // Followed one level deep.
  WriteRing({0xC0022B00, 1, 1, 0xDEADBEEF});                 // Another pixel microcode.
  Draw();
  Draw();
  // Binding the shader again ends the mismatch after two draws, the "ps 2" of the report.
  game_->SetPixelShader(pixel_shader_);
  // Three draws are done, so the loop ends with the 50000th, which completes the period. The very
  // first draw is not among the 49999 checked.
  for (int draws = 3; draws < 50000; ++draws) {
    Draw();
    if (draws % 1000 == 0) game_->Present();
  }
  EXPECT_THAT(log_.Containing(" mismatch: "),
              ElementsAre(HasSubstr("ps mismatch"), HasSubstr("= 0000000000000000")));
  EXPECT_THAT(log_.Containing("per 50000 draws"),
              ElementsAre(HasSubstr(
                  "SET_CONSTANT 1 LOAD_ALU_CONSTANT 1 type0 1 SET_CONSTANT2 1 SET_SHADER_CONSTANTS "
                  "0, indirect buffers 1, scan resets 1; c232 written by SET_CONSTANT 1 LOAD 1 "
                  "type0 0 other 1; shader check 49999 draws, vs mismatches 0, ps 2")));
}

TEST_F(CaptureDiagnostics, AClearThatChangesTheSurfacesIsLoggedAtMostFortyTimes) {
  const GuestDevice device(GuestSpace(game_.memory()), game_->device());
  ClearRecorder clears;
  FramePacket packet;
  // As the game's Clear would, when it moved the surfaces.
  const auto clear = [&](uint32_t surface, uint32_t depth) {
    clears.BeforeGameClears(device);
    Store(game_->device() + game::ShadowOffset(Register::kSurfaceInfo), {surface});
    Store(game_->device() + game::ShadowOffset(Register::kDepthInfo), {depth});
    clears.Record(packet, device, {.flags = 0x31});
  };
  const uint32_t surface = device.Registers().Surface().word;
  const uint32_t depth = device.Registers().Depth().word;
  clear(surface, depth);
  clear(surface + 1, depth);
  clear(surface + 1, depth + 1);
  clear(surface + 1, depth + 1);
  // These 39 changes follow two earlier ones, which makes 41, one over the limit. The last line
  // logged is therefore the one for moved = 39.
  for (uint32_t moved = 2; moved <= 40; ++moved) clear(surface + moved, depth + 1);

  // The limit holds for the log alone: all 4 + 39 clears are in the packet, changed surfaces or
  // not.
  EXPECT_THAT(packet.clears, SizeIs(43));
  const std::vector<std::string> lines = log_.Containing("across D3D Clear");
  ASSERT_THAT(lines, SizeIs(40));
  const auto line = [](uint32_t surface_before, uint32_t surface_after, uint32_t depth_before,
                       uint32_t depth_after) {
    return fmt::format(
        "[native] clear flags 31: surface info {:08X} -> {:08X}, depth info {:08X} -> {:08X} "
        "across D3D Clear",
        surface_before, surface_after, depth_before, depth_after);
  };
  EXPECT_THAT(lines[0], testing::EndsWith(line(surface, surface + 1, depth, depth)));
  EXPECT_THAT(lines[1], testing::EndsWith(line(surface + 1, surface + 1, depth, depth + 1)));
  EXPECT_THAT(lines[39], testing::EndsWith(line(surface + 38, surface + 39, depth + 1, depth + 1)));
}

TEST(CollapseDetector, AsksForOneDumpAfter120FramesOfCollapsedLeaves) {
  const TempWorkingFolder folder;
  const std::filesystem::path request = folder / "logs" / "dump_request";
  FramePacket packet;
  std::fill_n(packet.arena.Grow(2 * kConstantBlockBytes), 2 * kConstantBlockBytes, 0);
  // Byte 3720 is 232 * 16 + 8, the z of c232, and 0x3F on top makes a big-endian 0.5. Only the
  // second block has it, the one that the normal draw uses.
  packet.arena.data()[kConstantBlockBytes + 3720] = 0x3F;
  DrawCommand collapsed;
  collapsed.vs_hash = kTreeLeafShaderHash;
  DrawCommand normal = collapsed;
  normal.vs_consts_offset = kConstantBlockBytes;

  CollapseDetector detector;
  const auto run = [&](int frames, std::initializer_list<DrawCommand> draws) {
    for (int frame = 0; frame < frames; ++frame) {
      for (const DrawCommand& draw : draws) detector.OnDraw(draw, packet);
      detector.OnSwap(frame);
    }
  };
  run(119, {collapsed});
  // One normal leaf in a frame starts the count over; without that, the next 119 frames would
  // complete the 120.
  run(1, {collapsed, normal});
  run(119, {collapsed});
  // Frames without leaves neither add to the count nor clear it: it stays at 119, and the next
  // collapsed frame triggers the request.
  run(5, {DrawCommand{}});
  EXPECT_FALSE(FileExists(request));
  run(1, {collapsed});
  EXPECT_EQ(ReadFileText(request), "collapse\n");
  RemoveFile(request);
  // Neither a normal frame nor 200 more collapsed ones bring the removed file back, as the
  // detector asks only once.
  run(1, {normal});
  run(200, {collapsed});
  EXPECT_FALSE(FileExists(request));
}

}  // namespace
}  // namespace sarn::test
