// What a dump holds of each draw.
#include <fmt/format.h>

#include <regex>

#include "base/guest_memory.h"
#include "tests/native/backend/dump/dump_folder.h"
#include "tests/support/scoped_environment.h"

namespace sarn::test {
namespace {

using namespace native::xenos_regs;
using enum game::TextureFormat;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::SizeIs;
using testing::StartsWith;

// Builds frames with known registers, textures and vertices, dumps them and compares the files of
// the dump with exact text, bytes and pixels. DrawDumps adds ways to fill guest textures and to
// make three draws in a row; frame_ collects commands and harness_ owns guest memory and settings.
// State set on frame_ holds for the draws after it, so the order of calls decides what a draw is
// described with. Settings have to be in place before Dump, which submits the frame and then
// restarts it, and the checks read the folder it returns.
constexpr uint32_t kTargetTwoChannels = 4;

class DrawDumps : public DumpScene {
 protected:
  // Makes a texture in guest memory and fills its top level in tiled order with what block_at
  // returns for each block. Only the start address is wanted from Bytes, so a length of 1 will do.
  // The type that block_at returns should be as wide as a block of the format: 16 bits for k565,
  // 64 for kDxt1.
  template <typename BlockAt>
  game::FetchConstant Paint(const game::TextureDesc& desc, BlockAt block_at) {
    const game::FetchConstant fetch = harness_.NewTexture(desc);
    game::TextureTiler(desc).Fill(harness_.guest().Bytes(AddressOf(fetch), 1).data(), 0, block_at);
    return fetch;
  }

  // Three squares side by side, one after the other.
  void FillThree(uint32_t argb) {
    for (const int32_t x : {0, 100, 200}) frame_.FillRect({x, 0, x + 100, 100}, argb);
  }
};
SARN_FOR_BOTH_HOSTS(DrawDumps);

TEST_P(DrawDumps, DescribeTheStateAndRecordEveryConstant) {
  frame_.SetColorTarget(1, 0x123, kTargetHalf4);
  frame_.Set(kDepthControl, 0x72);
  // The top byte, AA, is not part of what the dump shows: it prints sref=123456.
  frame_.Set(kStencilRefMask, 0xAA123456);
  frame_.Set(kClipControl, 0x80000);
  frame_.Set(kModeControl, 4);
  frame_.Set(kBlendControl[3], 0x0706);
  frame_.Set(kColorControl, 7);
  frame_.SetFloat(kAlphaRef, 0.125);
  frame_.SetViewport(40, 20, 400, 200);
  frame_.SetFloat(kViewportZOffset, 0.25);
  frame_.SetVertexConstant(255, {1, 2, 3, 4});
  frame_.SetPixelConstant(39, {0.5, -2, 1234, 1.f / 3});
  // The reference points into the frame, so the changes below become part of the recorded draw.
  native::DrawCommand& draw = frame_.DrawRect({0, 0, 640, 180}, 0.5);
  // This hash goes into draws.bin, low word first, while the ps= of the text line is the hash of
  // the installed pixel shader.
  draw.ps_ucode_hash = 0x1122334455667788;
  // The draw claims to use no constants at all, and still every one of them has to be in the
  // record.
  draw.vs_constants = draw.ps_constants = &native::ConstantUse::None();
  frame_.Draw(GuestRect(kSquare)).count = 3;
  const DumpFolder dump = Dump();

  const std::vector<std::string> lines = dump.Commands();
  // Each of the two draws gives a line on its vertices and then its own line.
  ASSERT_THAT(lines, SizeIs(4));
  // The rectangle covers the left half and the top quarter of 1280 x 720: x runs from -1 to 0 and
  // y from 1 to 1 - 180 / 360 = 0.5. Four vertices of 20 bytes make the size of 80.
  EXPECT_EQ(lines[0],
            "  strip/fan: inline=true addr=00000000 size=80 offset=0 stride=20 start=0 count=4 "
            "avail=4 v0=(-1,1,0.5) v1=(0,1,0.5) v2=(-1,0.5,0.5) v[last-1]=(-1,0.5,0.5) "
            "v[last]=(0,0.5,0.5)");
  // Pointers differ from run to run, so each becomes P. The pattern asks for six digits or more
  // and thereby leaves the 0x0 of an absent target standing. The viewport's depth range is its
  // offset, 0.25, up to offset plus scale, 1.25.
  EXPECT_EQ(std::regex_replace(lines[1], std::regex("0x[0-9a-f]{6,}"), "P"),
            fmt::format("draw prim=6 n=4 idx=false rt=2 [000/0 123/7 000/0 000/0] pitch=1280 "
                        "msaa=0 depth=true@2D0 dc=00000072 sref=123456 mode=4 clip=00080000 "
                        "cull=00000004 vte=03F vp=(40,20 400x200 z0.25-1.25) mask=00FF vs={:016X} "
                        "ps={:016X} rts=P P 0x0 0x0 sizes=1280x720/1280x720 "
                        "decl[0.0:2A23B9@0+0 5.0:2C23A5@0+12 | host 2] "
                        "ps_c39=(0.5,-2,1.23e+03,0.333) info=00000000,00070123,00000000,00000000 "
                        "blend=00010001,00010001,00010001,00000706 cc=00000007 aref=0.125 tex",
                        solid_.vertex, solid_.pixel));

  const std::vector<uint8_t> table = dump.Bytes("draws.bin");
  // A record is 2052 words: four of header, 256 vertex constants of four floats and as many pixel
  // constants, which makes 8208 bytes.
  ASSERT_THAT(table, SizeIs(2 * 8208));
  const auto word = [&](size_t i) { return LoadLittle<uint32_t>(&table[4 * i]); };
  // Primitive, vertex count and the two halves of the hash, then the count of the second record,
  // one word into it.
  EXPECT_THAT((std::array{word(0), word(1), word(2), word(3), word(2052 + 1)}),
              ElementsAre(6, 4, 0x55667788, 0x11223344, 3));
  // 4 + 4 * 255 + 3 = 1027 is the last component of vertex constant 255. The pixel constants
  // follow at word 1028, where component 2 of number 39 holds 1234.
  EXPECT_EQ(std::bit_cast<float>(word(1027)), 4);
  EXPECT_EQ(std::bit_cast<float>(word(1028 + 4 * 39 + 2)), 1234);
}

TEST_P(DrawDumps, SnapshotTheChosenTargetAfterTheChosenDraws) {
  harness_.SetCvar("sarn_native_dump_rt_skip", "1");
  harness_.SetCvar("sarn_native_dump_rt_count", "2");
  // These three have no target 1, and neither the skip nor the count below takes notice of them.
  FillThree(kWhite);
  // The fill colour is in c0, so it now goes to target 1, the one the snapshots are taken of.
  frame_.SetShaders(harness_.Install("oC0 = c1; oC1 = c0;"));
  frame_.SetColorTarget(1, 720);
  FillThree(kRed);
  FillThree(kGreen);
  const DumpFolder dump = Dump();

  // Of the six draws to target 1 the first is skipped and the next two are kept, so the green ones
  // come too late. The last digit of the made-up addresses counts down: 1, then 0.
  EXPECT_THAT(dump.Commands("  ->"), ElementsAre("  -> snapshot 0 after this draw (target 1)",
                                                 "  -> snapshot 1 after this draw (target 1)"));
  EXPECT_THAT(dump.Lines("index.txt"),
              ElementsAre(StartsWith("000 addr=EEEE0101 fmt=20 1280x721 flags=F00101 "),
                          StartsWith("001 addr=EEEE0100 fmt=20 1280x721 flags=F00100 ")));
  // The first snapshot follows the second red square and lacks the third; the next one has it.
  EXPECT_EQ(dump.Preview(0).At(150, 50), kRed);
  EXPECT_EQ(dump.Preview(0).At(250, 50), kBlack);
  EXPECT_EQ(dump.Preview(1).At(250, 50), kRed);
}

TEST(DrawDumpAlpha, ShowsAfterDrawsButNotBeforeResolves) {
  const ScopedEnvironment environment({{"SARN_NATIVE_DUMP_ALPHA", std::string()}});
  BackendHarness harness(
      {.cvars = {{"sarn_native_dump_rt", "0"}, {"sarn_native_dump_frame", "1"}}});
  PacketBuilder frame;
  frame.SetShaders(harness.SolidShaders());
  frame.FillRect(kScreen, 0x40FF0000);
  harness.Show(frame);
  const DumpFolder dump(harness.folder() / "logs/native_dump/frame_1");
  // The alpha of 0x40 shows as a grey of that level. The later picture, taken before the resolve,
  // shows the colour, and its alpha is lost because a PPM file has none.
  EXPECT_EQ(dump.Preview(0).At(0, 0), 0xFF404040);
  EXPECT_EQ(dump.Preview(1).At(0, 0), kRed);
}

TEST_P(DrawDumps, SnapshotTwoChannelTargetsThriceAndFarPinnedDepthOnce) {
  frame_.SetColorTarget(0, 0, kTargetTwoChannels);
  frame_.Clear(kClearDepth, kBlack, 0.2f);
  frame_.Set(kDepthControl, 0x76);
  frame_.FillRect(kSquare, kWhite, 0.8f);
  // With a scale of 0 every vertex lands on the offset, here 2 to the power of -24, whatever its
  // own depth is.
  frame_.SetFloat(kViewportZScale, 0);
  frame_.SetFloat(kViewportZOffset, 0x1p-24);
  FillThree(kWhite);
  const DumpFolder dump = Dump();

  // Four draws give three colour snapshots, numbered 0, 2 and 3. The depth picture comes in
  // between, at the first draw with the pinned viewport, and is not repeated for the other two.
  EXPECT_THAT(dump.Lines("index.txt"),
              ElementsAre(StartsWith("000 addr=EEEE0042 fmt=29 1280x721 flags=F00042 "),
                          StartsWith("001 addr=DDDD0000 fmt=33 1280x721 flags=D00000 "),
                          StartsWith("002 addr=EEEE0041 "), StartsWith("003 addr=EEEE0040 ")));
  EXPECT_THAT(dump.Commands("far"), ElementsAre("far-pinned draw: depth target snapshot (dump slot "
                                                "1), vp z 5.96046448e-08..5.96046448e-08"));
  // Depth is shown in the red channel: 0.8 * 255 = 204 is 0xCC inside the square, and the cleared
  // 0.2 gives 51, or 0x33, around it.
  EXPECT_EQ(dump.Preview(1).At(32, 24), 0xFFCC0000);
  EXPECT_EQ(dump.Preview(1).At(80, 80), 0xFF330000);
}

TEST_P(DrawDumps, DescribeTexturesAndWhereTheyComeFrom) {
  const game::FetchConstant resolved = harness_.NewTexture({k8888, 128, 128});
  frame_.Resolve(resolved);
  // Filled with ones because a texture whose memory holds only zeros is marked Z, as the one in
  // slot 3 is, and not T.
  game::FetchConstant tuned = Paint({k565, 40, 24}, [](auto...) { return uint16_t{1}; });
  // The mask clears bits 2 to 18 before new values go in. They come back in the text as sg55 and
  // c126.
  tuned.words[0] = (tuned.words[0] & ~0x7FFFC) | 0x55 << 2 | 1 << 10 | 2 << 13 | 6 << 16;
  // The fields return as sw60A, e-2, m102 and a3. The exponent has six bits with a sign: 0x3E is
  // 62 - 64 = -2.
  tuned.words[3] = 0x60A << 1 | 0x3E << 13 | 1 << 19 | 0 << 21 | 2 << 23 | 3 << 25;
  // A signed field of ten bits: 0x3F0 is 1008 - 1024 = -16, shown as lb-16.
  tuned.words[4] = 0x3F0 << 12;
  tuned.words[5] |= 1;
  game::FetchConstant cube = harness_.NewTexture({k8888, 8, 8});
  cube.words[5] |= 3 << 9;
  const game::FetchConstant zeros = harness_.NewTexture({k8888, 8, 8});
  frame_.SetTexture(1, resolved);
  frame_.SetTexture(2, cube);
  frame_.SetTexture(3, zeros);
  frame_.SetTexture(31, tuned);
  frame_.DrawRect(kSquare);
  frame_.DrawRect(kSquare);
  const DumpFolder dump = Dump();

  EXPECT_THAT(dump.Commands("draw"), SizeIs(2));
  // The letter tells where the texels come from: R for a resolve, T for guest memory, Z for memory
  // of zeros and N for the cube. R goes before Z, since nothing was ever written to the guest
  // memory of the resolved texture either.
  EXPECT_THAT(
      dump.Commands("draw"),
      testing::Each(testing::AllOf(HasSubstr(" tex s1:R" + Hex(AddressOf(resolved)) + "/f6d0"),
                                   HasSubstr(" s2:N" + Hex(AddressOf(cube)) + "/f6d2"),
                                   HasSubstr(" s3:Z" + Hex(AddressOf(zeros))),
                                   EndsWith(" s31:T" + Hex(AddressOf(tuned)) +
                                            "/f4d0sw60Asg55e-2c126b1m102a3l0-0lb-16/40x24"))));
  EXPECT_THAT(dump.Names("tex_"), IsEmpty());
}

TEST_P(DrawDumps, KeepTheBytesOfSmallAndFloatTextures) {
  const auto byte = [](uint32_t x, uint32_t, uint32_t) { return static_cast<uint8_t>(x + 1); };
  const auto word = [](uint32_t x, uint32_t y, uint32_t) { return 0x1000 * y + x + 1; };
  const game::FetchConstant bytes = Paint({k8, 128, 33}, byte);
  const game::FetchConstant floats = Paint({k32Float, 160, 2}, word);
  const game::FetchConstant colors = Paint({.width = 3, .height = 2, .swizzle = 0xA0A}, word);
  uint32_t slot = 0;
  // The last two are just too large, 129 texels wide and 65 x 64, and leave no file.
  for (const game::FetchConstant& texture :
       {bytes, floats, colors, Paint({k8, 129, 1}, byte), Paint({k8888, 65, 64}, word)}) {
    frame_.SetTexture(slot++, texture);
  }
  frame_.DrawRect(kSquare);
  const DumpFolder dump = Dump();

  const auto expect_file = [&](const game::FetchConstant& fetch, const char* suffix,
                               std::span<const uint8_t> texels) {
    // Every such file starts with the words of the fetch constant, and the texels come after them.
    std::vector<uint8_t> expected(AsBytes(fetch.words).begin(), AsBytes(fetch.words).end());
    expected.insert(expected.end(), texels.begin(), texels.end());
    EXPECT_EQ(dump.Bytes("tex_" + Hex(AddressOf(fetch)) + suffix), expected);
  };
  EXPECT_THAT(dump.Names("tex_"), SizeIs(3));
  // Tiled memory is kept in whole tiles of 32 x 32, so 33 rows take up 64, and the two rows of the
  // next texture take up 32.
  expect_file(bytes, "_f2.bin", harness_.guest().Bytes(AddressOf(bytes), 128 * 64));
  expect_file(floats, "_f36.bin", harness_.guest().Bytes(AddressOf(floats), 160 * 32 * 4));
  // The small colour texture is stored untiled and without padding: two rows of three texels.
  expect_file(colors, "_f6_3x2_fmt20_sw5432.bin",
              AsBytes(std::array<uint32_t, 6>{1, 2, 3, 0x1001, 0x1002, 0x1003}));
}

TEST_P(DrawDumps, PictureTheFirst24Dxt1Textures) {
  // Red and a dim blue, the larger first in the left block only; column n takes colour n.
  const auto block = [](uint32_t x, uint32_t, uint32_t) {
    // The low half holds the two colours, the first in the lowest 16 bits. 0xE4 is 11 10 01 00 in
    // binary, so the columns take colours 0 to 3.
    return uint64_t{0xE4E4E4E4} << 32 | (x == 0 ? 0x0030'F800 : 0xF800'0030);
  };
  std::vector<game::FetchConstant> textures;
  for (uint32_t slot = 0; slot < 25; ++slot) {
    textures.push_back(Paint({kDxt1, 8, 4, 1, 1, game::Endian::k8In16}, block));
    frame_.SetTexture(slot, textures.back());
    frame_.DrawRect(kSquare);
  }
  const DumpFolder dump = Dump();

  EXPECT_THAT(dump.Names("tex_"), SizeIs(24));
  const Picture picture = dump.Ppm("tex_23_" + Hex(AddressOf(textures[23])) + "_8x4.ppm");
  // The last of four rows. With the larger colour first a block has two mixtures, at thirds: red
  // falls from 255 to 170 and 85. In the other order it has one, at half, and the fourth colour is
  // black. Fractions are cut off: 131 / 3 gives 43, or 0x2B.
  EXPECT_THAT(
      std::vector(picture.texels.begin() + 24, picture.texels.end()),
      ElementsAre(kRed, 0xFF000483, 0xFFAA012B, 0xFF550257, 0xFF000483, kRed, 0xFF7F0241, kBlack));
}

TEST_P(DrawDumps, ShowTheVerticesOfFansRectanglesAndColours) {
  std::vector<uint8_t> bytes(4 + 10 * 12);
  for (uint8_t i = 0; i < 10; ++i) {
    game::VertexPacker(&bytes[4 + 12 * i]).Put(Type::kHalf4, i, 0.5, -2, 1);
    // Green is full in the first three vertices only and the last byte counts up, so each byte has
    // its own tally in the dump: zero 7 and full 3 for green, zero 1 and full 0 for the last.
    StoreBig<uint32_t>(&bytes[4 + 12 * i + 8], 0xFF000000 | (i < 3 ? 0xFF00 : 0) | i);
  }
  native::DrawCommand fan;
  Declare(fan, {{0, 0, Type::kHalf4, Usage::kPosition}, {0, 8, Type::kColor, Usage::kColor}});
  fan.primitive = native::kTriangleFan;
  // Asks for vertices 8, 9 and 10, but (124 - 4) / 12 = 10 vertices are there, the last being
  // number 9. The third is therefore reported as past-end.
  fan.start = 8;
  fan.count = 3;
  fan.streams[0] = GuestStream(bytes, 12);
  fan.streams[0].offset = 4;
  // Both tests in this file that look for raw colour lines bind a texture in slot 18.
  frame_.SetTexture(18, Paint({k565}, [](auto...) { return uint16_t{1}; }));
  frame_.Draw(fan);
  frame_.SetScissor({1, 2, 3, 4});
  frame_.Draw(GuestRect({0, 0, 640, 180}, native::kRectList));
  const DumpFolder dump = Dump();

  const std::string address = Hex(fan.streams[0].address);
  // The raw list stops after eight vertices, while the tallies cover all ten. The rectangle's line
  // prints 24 floats whatever the count, so the zeros after its eight are the memory behind the
  // vertices.
  EXPECT_THAT(dump.Commands("  "),
              ElementsAre("  strip/fan: inline=false addr=" + address +
                              " size=124 offset=4 stride=12 start=8 count=3 avail=10 "
                              "v0=(8,0.5,-2,1) v1=(9,0.5,-2,1) v2=past-end "
                              "v[last-1]=(9,0.5,-2,1) v[last]=past-end",
                          "  color0 type=182886 endian=2 addr=" + address +
                              " stride=12 raw: FF00FF00 FF00FF01 FF00FF02 FF000003 FF000004 "
                              "FF000005 FF000006 FF000007 | 10 vertices, byte0..3 zero 0/10/7/1 "
                              "full 10/0/3/0",
                          "  rect scissor 00020001 00040003 vtx_cntl=1 vport scale 640,-360 offset "
                          "640,360 verts -1 1 0 1 -1 0.5 0 0.5 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"));
}

TEST_P(DrawDumps, ShowWhatAVertexShaderFetchesFromMemoryAndFromAResolve) {
  frame_.SetShaders(harness_.Install(
      "r0 = vfetchIndirect(kColor0, 0); oPos = iPosition0; oColor0 = r0;", "oC0 = iColor0;"));
  const game::FetchConstant texture = harness_.NewTexture({k8888, 256, 256});
  frame_.SetSurface(256, 256);
  frame_.Clear(kClearColor, 0x44112233);
  frame_.Resolve(texture);
  native::DrawCommand draw = GuestRect({0, 0, 128, 256}, native::kTriangleList);
  Declare(draw, {{0, 0, Type::kFloat2, Usage::kPosition}, {1, 4, Type::kUByte4N, Usage::kColor}});
  // The four corners take 32 bytes; the larger size adds the row of zeros at +0020.
  draw.streams[0].size = 48;
  // Takes vertices straight from the texture resolved above. Its guest memory still holds zeros,
  // which is what the words show, and the resolved bytes go to a mem_ file of their own.
  draw.streams[1] = {AddressOf(texture), 8192, 0, 8, 2};
  frame_.Draw(draw);
  const DumpFolder dump = Dump();

  const std::string first_row = "BF800000 3F800000 00000000 3F800000";
  const std::string zeros = "00000000 00000000 00000000 00000000";
  const std::vector<std::string> lines = dump.Commands();
  // The clear and the resolve, a heading with three rows, a heading with eight rows, and the draw.
  ASSERT_THAT(lines, SizeIs(2 + 4 + 9 + 1));
  EXPECT_THAT(
      std::vector(&lines[2], &lines[7]),
      ElementsAre("indirect loc 0 stream 0 guest-mem addr " + Hex(draw.streams[0].address) +
                      " size 48 offset 0 stride 8 endian 2 elem+0 type 2C23A5 words " + first_row,
                  "  +0000: " + first_row, "  +0010: BF800000 BF800000 00000000 BF800000",
                  "  +0020: " + zeros,
                  "indirect loc 12 stream 1 gpu-resolve addr " + Hex(AddressOf(texture)) +
                      " size 8192 offset 0 stride 8 endian 2 elem+4 type 1A2086 words " + zeros));
  EXPECT_EQ(lines[14], "  +1030: " + zeros);

  const std::vector<uint8_t> memory = dump.Bytes("mem_" + Hex(AddressOf(texture)) + ".bin");
  ASSERT_THAT(memory, SizeIs(256 * 256 * 4));
  // Points at the first byte of the last texel, so the file is shown to reach the end of the
  // resolved texture.
  EXPECT_EQ(LoadBig<uint32_t>(&memory.back() - 3), Texel(0x44112233));
}

TEST_P(DrawDumps, ReadNothingOutsideStreamsAndGuestMemory) {
  constexpr uint32_t kLastBytes = PhysicalMemory::kSize - 32;
  frame_.SetTexture(18, Paint({k565}, [](auto...) { return uint16_t{1}; }));
  native::DrawCommand draw = GuestRect(kSquare);
  // A stream number far beyond the streams of a draw and a type that is no known vertex format.
  Declare(draw, {{60000, 0, Type::kFloat3, Usage::kNormal},
                 {0, 0, Type::kFloat2, Usage::kPosition},
                 {1, 0, Type{0x123456}, Usage::kColor}});
  // Offset plus size is exactly 2 to the power of 32 and wraps to 0 in 32 bits, so a bounds check
  // that adds them as they are would let it pass.
  draw.streams[1] = {kLastBytes, 0xFFFFFFF0, 16, 4, 2};
  frame_.Draw(draw);
  // Now the first element names a stream that exists, and the strip/fan line appears, with no
  // vertex to show.
  draw.elements[0] = {.stream = 1, .offset = 65535, .type = 0x2A23B9, .usage = 200};
  frame_.Draw(draw);
  draw = GuestRect(kSquare, native::kRectList);
  // Only 32 bytes are left before the end of guest memory, so the line ends after eight floats
  // instead of 24.
  draw.streams[0].address = kLastBytes;
  frame_.Draw(draw);

  EXPECT_THAT(Dump().Commands("  "),
              ElementsAre(HasSubstr("raw: | 0 vertices"), HasSubstr("avail=0 v0=past-end"),
                          HasSubstr("raw: | 0 vertices"), EndsWith("verts 0 0 0 0 0 0 0 0")));
}

}  // namespace
}  // namespace sarn::test
