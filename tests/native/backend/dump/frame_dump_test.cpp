// Which frames are dumped, and what a dump holds of their resolves.
#include <fmt/format.h>

#include "native/backend/dump/pictures.h"
#include "support/files.h"
#include "support/text.h"
#include "tests/native/backend/dump/dump_folder.h"

namespace sarn::test {
namespace {

using namespace native::xenos_regs;
using enum game::TextureFormat;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::MatchesRegex;
using testing::SizeIs;

// Checks which frames leave a dump, what it holds of their resolves and that dumping changes
// neither the picture nor the query counts. FrameDumps runs each test at both render scales, so
// positions are given in guest pixels and only raw files follow the scale. FullDumps fills a dump
// beyond its limit, and the last test checks the conversion to picture bytes without a frame.
// Frames are numbered in the order they are submitted, and the numbers in the folder names follow
// from that, so an added frame moves them all.
constexpr Rect kMiddle = {320, 240, 960, 480};

class FrameDumps : public DumpScene {
 protected:
  // The Android host at its lowest render scale.
  static float Scale() { return GetParam() == platform::Host::kWindows ? 1 : 0.5; }
  FrameDumps() : DumpScene({.cvars = {{"sarn_native_render_scale", std::to_string(Scale())}}}) {}

  // Draws with depth, a query, a resolve that clears and is sampled, and a snapshot of every kind.
  Picture ShowBusyFrame(const game::FetchConstant& copy) {
    constexpr uint32_t kDepthLess = 0x16;
    frame_.Clear(kClearColor | kClearDepth, kBlue);
    frame_.Set(kDepthControl, kDepthLess);
    frame_.BeginQuery(0x1234);
    frame_.FillRect(kMiddle, kRed, 0.5);
    // With a scale of 0 the next rectangle lies at 0.75 everywhere and fails behind the red one at
    // 0.5. The scale and offset are put back right after it.
    frame_.SetFloat(kViewportZScale, 0);
    frame_.SetFloat(kViewportZOffset, 0.75);
    frame_.FillRect({0, 0, 640, 360}, kGreen);
    frame_.SetFloat(kViewportZScale, 1);
    frame_.SetFloat(kViewportZOffset, 0);
    frame_.EndQuery(0x1234, 7);
    // From here on nothing is tested for depth, and the query has ended, so the last two draws do
    // not add to its count.
    frame_.Set(kDepthControl, 0);
    // The copy is taken first and the clear follows, so the texture has the drawn picture while
    // the target turns yellow.
    frame_.Resolve(copy, kResolveClearsColor).clear_color = ColorOf(kYellow);
    DrawTexture(copy, {640, 0, 1280, 360});
    frame_.FillRect(kSquare, kWhite);
    return Show(1280, 720);
  }
};
SARN_FOR_BOTH_HOSTS(FrameDumps);

TEST_P(FrameDumps, LookAndCountLikeOtherFrames) {
  harness_.SetCvar("sarn_native_dump_rt", "0");
  const game::FetchConstant copy = harness_.NewTexture({k8888, 1280, 720});
  const Picture plain = ShowBusyFrame(copy);
  // The copy is drawn at half size into the top right quarter: (960, 180) shows its centre, which
  // is red, and (700, 20) shows (120, 40), which is green. The bottom left has only the yellow of
  // the clear.
  EXPECT_EQ(plain.At(960, 180), kRed);
  EXPECT_EQ(plain.At(700, 20), kGreen);
  EXPECT_EQ(plain.At(20, 700), kYellow);

  harness_.backend().RequestDump();
  EXPECT_EQ(ShowBusyFrame(copy), plain);
  // A second frame after the one request, which must look the same and leave no folder.
  EXPECT_EQ(ShowBusyFrame(copy), plain);
  EXPECT_THAT(DumpedFrames(), ElementsAre("frame_2"));
  // The end of the sum is two resolves, each with a picture of the target before it, and the
  // presented picture.
  EXPECT_THAT(FolderOf(2).Lines("index.txt"), SizeIs(4 + 1 + 2 * 2 + 1));

  // 153600 red and 230400 green samples, less the 38400 where green fails behind red, make 345600.
  // The count is in guest pixels at both scales and the same for all three frames.
  const uint64_t samples = 640 * 240 + 640 * 360 - 320 * 120;
  EXPECT_EQ(harness_.query_results,
            std::vector(3, BackendHarness::QueryResult{0x1234, 7, samples}));
}

TEST_P(FrameDumps, HoldEachResolveAsPreviewBytesAndValues) {
  const float scale = Scale();
  const game::FetchConstant front = harness_.NewTexture({k8888, 1280, 720});
  frame_.Clear(kClearColor, kBlue);
  frame_.FillRect(kMiddle, 0xFFFF3300);
  frame_.Present(front);
  const DumpFolder dump = Dump();

  const uint32_t width = 1280 * scale, height = 720 * scale;
  const std::string stem = "001_" + Hex(AddressOf(front)) + "_f20_";
  // The number after r is the length of a row in texels, here the width itself. For small textures
  // it is 64.
  const std::string raw_name = stem + fmt::format("{0}x{1}_r{0}.raw", width, height);
  // A target has one row more than its viewport.
  EXPECT_THAT(dump.Names(), testing::UnorderedElementsAre(
                                "000_EEEE0008_f20_1280x721.ppm", raw_name, stem + "1280x720.ppm",
                                "001_emu.ppm", "002_FFFF0000_f20_1280x720.ppm", "commands.txt",
                                "draws.bin", "index.txt", "small_values.txt"));
  const std::string no_words = "words=00000000,00000000,00000000,00000000,00000000,00000000";
  EXPECT_THAT(dump.Lines("index.txt"),
              ElementsAre("000 addr=EEEE0008 fmt=20 1280x721 flags=F00008 " + no_words,
                          fmt::format("001 addr={:08X} fmt=20 1280x720 flags=0 words={:08X}",
                                      AddressOf(front), fmt::join(front.words, ",")),
                          "002 addr=FFFF0000 fmt=20 1280x720 flags=F0F0F0 " + no_words));
  // The target before the resolve, the resolve and the presented picture all show the same. The
  // points are ten pixels off the corners of the rectangle, clear of edges blurred by scaling.
  for (const uint32_t number : {0, 1, 2}) {
    EXPECT_EQ(dump.Preview(number).At(330, 250), 0xFFFF3300);
    EXPECT_EQ(dump.Preview(number).At(310, 230), kBlue);
    EXPECT_EQ(dump.Preview(number).At(970, 490), kBlue);
  }

  const std::vector<uint8_t> raw = dump.Bytes(raw_name);
  ASSERT_EQ(raw.size(), width * height * 4);
  Picture exact = {width, height, scale, {}};
  for (size_t at = 0; at < raw.size(); at += 4) {
    // The bytes are red, green, blue, alpha. Read as 0xFF3300FF and turned right by eight bits
    // they become 0xFFFF3300.
    exact.texels.push_back(std::rotr(LoadBig<uint32_t>(&raw[at]), 8));
  }
  // The picture was given its scale, so the rectangle comes out in guest pixels at either scale.
  EXPECT_EQ(exact.RectOf(0xFFFF3300), kMiddle);

  // The sample lies two texels before the middle: (638, 358) at full scale and (318, 178) at half.
  // 0x33 is 51, and 51 / 255 is 0.2.
  const std::string value =
      fmt::format(" at {},{} fmt 20: (1 0.2 0 1)", width / 2 - 2, height / 2 - 2);
  EXPECT_THAT(dump.Lines("small_values.txt"), ElementsAre("001" + value, "001 src" + value));
  EXPECT_THAT(log_.Containing("[native] dumped 3 resolves of frame 1 to " +
                              (harness_.folder() / "logs/native_dump/frame_1").string()),
              SizeIs(1));
}

TEST_P(FrameDumps, ListEveryCommandInOrder) {
  frame_.SetColorTarget(0, 0x10, kTargetHalf4);
  frame_.SetScissor({1, 2, 100, 50});
  native::ClearCommand& clear = frame_.Clear(kClearColor | kClearDepth, kRed, 0.5, 3);
  clear.rects = {Rect{0, 0, 8, 9}, {10, 11, 12, 13}};
  clear.rect_count = 2;
  frame_.BeginQuery(0xABC);
  frame_.EndQuery(0xABC, 5);
  const game::FetchConstant texture = harness_.NewTexture({k8888, 32, 16});
  // The rectangle is 92 wide, but from x = 2 the texture has room for 30 texels. The copy
  // therefore ends at 8 + 30 = 38, while its height of 8 fits from y = 6.
  Place(frame_.Resolve(texture, kResolveClearsColor), {8, 4, 100, 12}, 2, 6);
  // The texture has one level, so a resolve to level 3 is listed as skipped with the reason.
  frame_.Resolve(texture).dest_level = 3;

  const std::string address = Hex(AddressOf(texture));
  EXPECT_THAT(
      Dump().Commands(),
      ElementsAre("clear flags=1F color=FFFF0000 z=0.5 stencil=3 rt0=010/7 depth=2D0 mode=4 "
                  "scissor 00020001 00320064",
                  "  clear rect 0,0-8,9", "  clear rect 10,11-12,13",
                  "query begin 00000ABC serial 0", "query end 00000ABC serial 5",
                  MatchesRegex("resolve #1 target 0x[0-9a-f]+ flags=100 src=0 -> " + address +
                               " L0 F0 32x16 rect=true:8,4-100,12 point=true:2,6 copy 8,4-38,12 "
                               "at 2,6 src 1280x7.."),
                  "resolve skipped -> " + address + " level 3 face 0 (mips 1 layers 1) words5 " +
                      Hex(texture.words[5])));
}

TEST_P(FrameDumps, ShowValuesInTheirFormatsAndWhatGuestMemoryHolds) {
  UseSmallSurface();
  frame_.SetColorTarget(0, 0, kTargetHalf4);
  frame_.Clear(kClearColor | kClearDepth | kClearStencil, kBlack, 1, 0x33);
  Fill({32, 32, 64, 64}, {2.5, -1, 0.25, 8});
  const game::TextureDesc half4 = {k16161616Float, 2, 2, 1, 1, game::Endian::k8In16};
  const game::FetchConstant average = harness_.NewTexture(half4);
  game::TextureTiler(half4).Fill(
      harness_.guest().Bytes(AddressOf(average), 1).data(), 0,
      [](uint32_t x, uint32_t y, uint32_t) { return x && y ? 0x0000'BC00'3800'4000ull : 0; });
  Place(frame_.Resolve(average), {40, 40, 42, 42}, 0, 0);
  Place(frame_.Resolve(harness_.NewTexture({k1616Float, 8, 8})), {32, 32, 40, 40}, 0, 0);
  Place(frame_.Resolve(harness_.NewTexture({k88, 8, 8})), {60, 60, 64, 64}, 0, 0);
  frame_.Resolve(harness_.NewTexture({k248, 64, 64}), kResolveDepth);
  const DumpFolder dump = Dump();

  // A colour resolve takes two numbers, the first for the target before it, hence 001, 003 and
  // 005. The depth resolve takes one. Samples stay two texels before the middle but not below 0,
  // which matters for the 2 x 2 texture. The k88 texel is given as raw digits, and the packed
  // stencil of 0x33 reads 0.2.
  EXPECT_THAT(dump.Lines("small_values.txt"),
              ElementsAre("001 at 0,0 fmt 10: (2.5 -1 0.25 8)",
                          "001 src at 40,40 fmt 10: (2.5 -1 0.25 8)", "003 at 2,2 fmt 26: (2.5 -1)",
                          "003 src at 34,34 fmt 10: (2.5 -1 0.25 8)", "005 at 2,2 fmt 38: FF00FF00",
                          "006 at 30,30 fmt 34: 1", "006 pack at 30,30 fmt 20: (1 1 0.2 1)"));
  // Two rows of 64 texels, at eight bytes each.
  EXPECT_THAT(dump.Bytes("001_" + Hex(AddressOf(average)) + "_f10_2x2_r64.raw"),
              SizeIs(64 * 2 * 8));
  // One texel of four fills the bottom right quarter of the picture. Its values are held to 0 to
  // 1, so 2 becomes FF, 0.5 becomes 80 and -1 becomes 0.
  EXPECT_EQ(dump.Ppm("001_emu.ppm").RectOf(0xFFFF8000), (Rect{320, 180, 640, 360}));
}

TEST_P(FrameDumps, StartAtARequestAndOnceAtTheChosenFrame) {
  harness_.SetCvar("sarn_native_dump_frame", "3");
  harness_.SetCvar("sarn_native_dump_frames", "3");
  RunEmptyFrames(5);
  // Three frames are allowed, yet the chosen frame is dumped alone; the number of frames applies
  // to a request.
  EXPECT_THAT(DumpedFrames(), ElementsAre("frame_3"));
  EXPECT_THAT(FolderOf(3).Names(), ElementsAre("commands.txt", "draws.bin", "index.txt"));

  frame_.Present(harness_.NewTexture({k8888, 8, 8}));
  Dump();
  RunEmptyFrames(4);
  // The request came with frame 6 and covers 7 and 8 too. Frames 9 and 10 leave nothing.
  EXPECT_THAT(DumpedFrames(), ElementsAre("frame_3", "frame_6", "frame_7", "frame_8"));
  EXPECT_EQ(FolderOf(7).Names(), FolderOf(3).Names());
  EXPECT_THAT(FolderOf(7).Commands(), IsEmpty());
}

TEST_P(FrameDumps, ARequestTakesThePlaceOfTheChosenFrame) {
  harness_.SetCvar("sarn_native_dump_frame", "3");
  // A negative number still gives the one frame that was asked for.
  harness_.SetCvar("sarn_native_dump_frames", "-2");
  // This dump is frame 1, and after it the chosen frame 3 passes without one.
  Dump();
  RunEmptyFrames(4);
  EXPECT_THAT(DumpedFrames(), ElementsAre("frame_1"));
}

TEST_P(FrameDumps, SurviveADeviceWithoutMemoryForThem) {
  UseSmallSurface();
  const auto show = [&] {
    frame_.Clear(kClearColor, kRed);
    return Show().At(0, 0);
  };
  // Two ordinary frames come first, so the refusal meets a backend that already shows pictures,
  // and the dump is that of frame 3.
  show();
  show();
  harness_.device().refuse_buffers = true;
  harness_.backend().RequestDump();
  EXPECT_EQ(show(), kRed);
  // Without buffers the pictures are missing, but the three text and table files are written and
  // the frame itself is shown.
  EXPECT_THAT(FolderOf(3).Names(), ElementsAre("commands.txt", "draws.bin", "index.txt"));

  harness_.device().refuse_buffers = false;
  // The largest signed 32-bit number, where adding anything to the count would overflow.
  harness_.SetCvar("sarn_native_dump_rt_count", "2147483647");
  harness_.backend().RequestDump();
  EXPECT_EQ(show(), kRed);
  EXPECT_EQ(FolderOf(4).Preview(2).At(0, 0), kRed);
}

TEST_P(FrameDumps, LeaveNoPartOfAFileThatCannotBeWrittenAndSayWhy) {
  // Sets the number beforehand, since the folder has to exist, with the link inside, before the
  // dump is written.
  const uint64_t number = frame_.packet().frame = 7;
  const std::filesystem::path folder =
      harness_.folder() / fmt::format("logs/native_dump/frame_{}", number);
  ASSERT_TRUE(CreateFolders(folder));
  // Writes to it fail as on a full disk.
  std::filesystem::create_symlink("/dev/full", folder / "commands.txt.tmp");
  frame_.Clear(kClearColor, kRed);
  // Neither commands.txt nor its temporary file is left, and the failure does not keep the other
  // two from being written.
  EXPECT_THAT(Dump().Names(), ElementsAre("draws.bin", "index.txt"));
  EXPECT_THAT(log_.Containing("[native] dump"),
              ElementsAre(testing::EndsWith(fmt::format(
                  "dump of frame {} to {} is not whole: 1 of its 3 files not written: No space "
                  "left on device",
                  number, PathToUtf8(folder)))));
  EXPECT_THAT(log_.Containing("dumped"), IsEmpty());
}

class FullDumps : public DumpScene {};
INSTANTIATE_TEST_SUITE_P(, FullDumps, testing::Values(platform::Host::kWindows));

TEST_P(FullDumps, DropPreviewsAndValuesButKeepTheBytesOfLaterResolves) {
  UseSmallSurface();
  frame_.Clear(kClearColor, kRed);
  // A cube is not decoded from guest memory, which saves a third of the files.
  game::FetchConstant texture = harness_.NewTexture({k8888, 4, 4});
  texture.words[5] |= 3 << 9;
  // Every resolve takes two entries, the target before it and itself, so 160 of them use the
  // numbers 0 to 319.
  for (int i = 0; i < 160; ++i) frame_.Resolve(texture);
  const game::FetchConstant last = harness_.NewTexture({k8888, 1, 1});
  frame_.Resolve(last);
  const DumpFolder dump = Dump();

  EXPECT_THAT(dump.Lines("index.txt"), SizeIs(320));
  EXPECT_THAT(dump.Lines("small_values.txt"), SizeIs(160));
  const std::string name = "320_" + Hex(AddressOf(last)) + "_f20_1x1_r64.raw";
  // The resolve after that gets no line in the index, no previews and no values, but its bytes are
  // still kept under the next number.
  EXPECT_THAT(dump.Names("320"), ElementsAre(name));
  EXPECT_EQ(LoadLittle<uint32_t>(dump.Bytes(name).data()), Texel(kRed));
}

TEST(GuestPictures, ShowEachFormatAsBytes) {
  using enum rhi::RenderFormat;
  // Halves of 0.25 and 0.5 round up to 64 and 128. A 16-bit half that is not a number gives 255 or
  // 0 by its sign, a 32-bit float that is none gives 0. Wide integers keep their high byte, so
  // 0x1122 becomes 0x11. R8_UNORM comes out as middle grey whatever its value.
  const std::tuple<rhi::RenderFormat, uint64_t, native::PicturePixel> cases[] = {
      {R16G16B16A16_FLOAT, 0x0000'FE00'7E00'3400, {64, 255, 0}},
      {R16G16B16A16_UNORM, 0x7788'5566'3344'1122, {0x11, 0x33, 0x55}},
      {R8G8B8A8_UNORM, 0x04030201, {1, 2, 3}},
      {R16G16_FLOAT, 0x3C00'3C00'3800, {128, 255, 0}},
      {R16G16_UNORM, 0x5566'3344'1122, {0x11, 0x33, 0}},
      {R32_FLOAT, std::bit_cast<uint32_t>(0.2f), {51, 0, 0}},
      {R32_FLOAT, 0x7FC00000, {0, 0, 0}},
      {R8_UNORM, 7, {128, 128, 128}}};
  for (const auto& [format, bits, expected] : cases) {
    native::DecodedTexture texture;
    texture.format = format;
    texture.width = texture.height = 1;
    texture.mips[0] = {0, 1, 1};
    // Eight bytes for every format; what lies beyond a narrow texel must not show, as with the
    // third half of R16G16_FLOAT, where blue stays 0.
    texture.data.resize(sizeof bits);
    StoreLittle<uint64_t>(texture.data.data(), bits);
    EXPECT_THAT(StretchTexture(texture, 2, 1), ElementsAre(expected, expected)) << std::hex << bits;
  }
}

}  // namespace
}  // namespace sarn::test
