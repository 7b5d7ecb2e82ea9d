// Keys and descriptions are stored in files, so these tests know them by offset and number.
#include <xxhash.h>

#include "native/backend/pipelines/warmup_file.h"
#include "tests/native/backend/pipelines/request_fixture.h"

namespace sarn::native {
namespace {

using testing::ElementsAre;

// Each read serializes the request, options and overrides as they stand at that moment, so a test
// changes one input and reads the affected bytes again. Changes add up within a test until they
// are set back.
class PipelineState : public RequestFixture {
 protected:
  std::vector<uint8_t> Bytes() {
    return SerializeDescription(DescribePipeline(request_, options_, overrides_, true));
  }
  uint32_t Byte(size_t offset) { return Bytes().at(offset); }
  // The fields are packed, so offsets such as 1 and 22 are unaligned. The temporary vector lives
  // until the load is done. at() checks just the first byte, so the offset must be at most the
  // size minus 4.
  uint32_t Word(size_t offset) { return LoadLittle<uint32_t>(&Bytes().at(offset)); }
  std::vector<uint32_t> Words(size_t offset, size_t count) {
    std::vector<uint32_t> words;
    for (size_t i = 0; i < count; ++i) words.push_back(Word(offset + 4 * i));
    return words;
  }

  PipelineOptions options_;
  PipelineOverrides overrides_;
};

// The hash covers 26 words, or 104 bytes. Its seed is the hash of the option bits, which is seeded
// in turn with the layout's key.
TEST_F(PipelineState, KeyIsTheHashOfTheStoredBlock) {
  Set(0x2200, 101), Set(0x2201, 102), Set(0x2209, 103), Set(0x220A, 104), Set(0x220B, 105);
  // No word of the block below holds 0xFF, so the value of 0x2202 does not enter the key as it
  // stands.
  Set(0x2104, 106), Set(0x210D, 107), Set(0x210C, 108), Set(0x2205, 109), Set(0x2202, 0xFF);
  request_.flags = 0x102;
  request_.targets.msaa_code = 2;
  request_.targets.color_formats[1] = rhi::RenderFormat::R32_FLOAT;  // Beyond the count.
  request_.diag_mode = DiagMode::kNoCull;
  uint32_t block[26] = {0xA, 0,  0xB, 0,   0x404, 1,   0x102, 2,   2,   0,   20,  0, 0,
                        0,   33, 101, 102, 103,   104, 105,   106, 107, 108, 109, 1, 0};
  const auto expected = [&](uint32_t options) {
    return XXH3_64bits_withSeed(block, 104, XXH3_64bits_withSeed(&options, 4, layout_.layout_key));
  };
  // The first option is bit 0 and the second bit 1, so {false, true} hashes the word 2. The
  // defaults, {}, must give 2 as well.
  EXPECT_EQ(PipelineKey(request_, {false, true}), expected(2));
  EXPECT_EQ(PipelineKey(request_, {true, false}), expected(1));

  request_.pixel.tiles_variant = request_.targets.colorless = true;
  // The tiles variant sets bit 62 of the pixel hash, which is bit 30 of its high word. Without
  // colour output the value of 0x2104, 106 until now, is keyed as 0, so it can't split pipelines
  // that are otherwise equal.
  block[3] = 0x40000000, block[9] = 1, block[20] = 0;
  EXPECT_EQ(PipelineKey(request_, {}), expected(2));
  request_.pixel.shader = nullptr;
  // The pixel hash stays in the block when the shader is missing. This word alone keeps the
  // incomplete pipeline's key apart from the complete one's.
  block[25] = 1;
  EXPECT_EQ(PipelineKey(request_, {}), expected(2));
}

TEST_F(PipelineState, DepthAndStencil) {
  EXPECT_THAT(Words(22, 11), ElementsAre(~0u, ~0u, 0, 1, 1, 1, 8, 1, 1, 1, 8));
  // Octal digits from the top: back depth-fail, pass, fail, function; then the same for the front.
  Set(0x2200, 076543210u << 8 | 0x80 | 3 << 4 | 7);
  Set(0x210D, 0xF00F33);
  EXPECT_EQ(Word(1), 4u);
  EXPECT_EQ(Word(18), 0x01010101u);
  // The low three bytes of 0x210D are reference 0x33, read mask 0x0F and write mask 0xF0, stored
  // as read, write, reference. Each face follows as pass, fail, depth-fail, function, front first,
  // with 1 added to each digit: the front's 2, 1, 3, 0 become 3, 2, 4, 1.
  EXPECT_THAT(Words(22, 11), ElementsAre(0x0F, 0xF0, 0x33, 3, 2, 4, 1, 7, 6, 8, 5));
  request_.primitive = 8;
  // Primitive 8 uses the front face's operations for the back face too, although the two-sided bit
  // 0x80 is still set.
  EXPECT_THAT(Words(50, 4), ElementsAre(3, 2, 4, 1));
  EXPECT_EQ(Byte(0), 1u);

  request_.diag_mode = DiagMode::kDepthAlways;
  EXPECT_EQ(Word(1), 8u);
  options_.depth_clamp = true;
  EXPECT_EQ(Byte(5), 0u);
  // The four flags are read as one word, lowest byte first. Dropping stencil clears byte 21, and
  // the 16_16 override clears byte 19 once the first colour target has such a format.
  overrides_ = {.no_depth_16_16 = true, .no_stencil = true};
  EXPECT_EQ(Word(18), 0x00010101u);
  request_.targets.color_formats[0] = rhi::RenderFormat::R16G16_SNORM;
  EXPECT_EQ(Word(18), 0x00010001u);
  request_.targets.depth_format = rhi::RenderFormat::UNKNOWN;
  overrides_ = {};
  EXPECT_EQ(Word(18), 0u);
}

// With no pixel shader, the exact value 0xFF6020 has its write mask narrowed from 0xFF to its read
// mask 0x60, so bits outside 0x60 survive.
TEST_F(PipelineState, LightVolumeMarksKeepTheOtherStencilBits) {
  Set(0x2200, 1);
  Set(0x210D, 0xFF6020);
  EXPECT_EQ(Word(26), 0xFFu) << "it has a pixel shader";
  request_.pixel = {};
  EXPECT_EQ(Word(26), 0x60u);
  // Each value differs from 0xFF6020 in one field: reference 0, reference 0x21, read mask 0x70 or
  // write mask 0xFE. A near match must keep its own write mask.
  for (const uint32_t masks : {0xFF6000, 0xFF6021, 0xFF7020, 0xFE6020}) {
    Set(0x210D, masks);
    EXPECT_EQ(Word(26), masks >> 16);
  }
  Set(0x210D, 0xFF6020);
  options_.lightvol_keep = false;
  EXPECT_EQ(Word(26), 0xFFu);
}

TEST_F(PipelineState, CullingAndMultisampling) {
  // Mode 3 sets both cull bits and still gives 1, the same as no culling.
  const uint32_t modes[][3] = {{0, 1, 2}, {1, 2, 2}, {6, 3, 1}, {3, 1, 2}};
  for (const auto& [mode, cull, front_face] : modes) {
    Set(0x2205, mode);
    EXPECT_THAT(Words(104, 3), ElementsAre(4, cull, front_face));
  }
  Set(0x2205, 2);
  request_.diag_mode = DiagMode::kNoCull;
  EXPECT_EQ(Word(108), 1u);
  request_.diag_mode = DiagMode::kOff;
  request_.primitive = 8;
  EXPECT_EQ(Word(108), 1u);

  Set(0x2202, 0x10);
  // Bit 0x10 of 0x2202 asks for alpha to coverage, which counts only with more than one sample.
  // Code 3 falls back to one sample, so it gets 0. Code 2 comes last because the colorless check
  // below needs a multisampled target.
  const uint32_t codes[][3] = {{0, 1, 0}, {1, 2, 1}, {3, 1, 0}, {2, 4, 1}};
  for (const auto& [code, samples, alpha_to_coverage] : codes) {
    request_.targets.msaa_code = code;
    EXPECT_EQ(Word(66), samples);
    EXPECT_EQ(Byte(103), alpha_to_coverage);
  }
  request_.targets.colorless = true;
  EXPECT_EQ(Byte(103), 0u);
}

TEST_F(PipelineState, Blending) {
  // Indexed by the guest's factor code. Codes 2, 3 and 17 are stored like code 1, and operations 5
  // to 7 like operation 0.
  const uint32_t factors[] = {1, 2, 2, 2, 3, 4, 5, 6, 9, 10, 7, 8, 12, 13, 12, 13, 11, 2};
  const uint32_t operations[] = {1, 2, 4, 5, 3, 1, 1, 1};
  request_.targets.color_count = 2;
  Set(0x2104, 0x5A);
  for (uint32_t i = 0; i < 17; ++i) {
    // Colour and alpha get swapped factors and mirrored operations, so a mix-up of the two shows.
    // For i = 4 the colour part is factors 4 and 5 with operation 4, stored as 3, 4, 3; the alpha
    // part is 5 and 4 with operation 3, stored as 4, 3, 5. The loop ends at 16 because i + 1 must
    // stay within the table.
    Set(0x2209, i | i % 8 << 5 | (i + 1) << 8 | (i + 1) << 16 | (7 - i % 8) << 21 | i << 24);
    EXPECT_THAT(Words(175, 6), ElementsAre(factors[i], factors[i + 1], operations[i % 8],
                                           factors[i + 1], factors[i], operations[7 - i % 8]));
  }
  // The alpha half has factor 3 and operation 7, which mean the same as 1 and 0, so blending
  // counts as off. The mask 0x5A gives its low nibble to target 0 and the next one to target 1.
  Set(0x2201, 0x00E30001);  // Odd spellings of "one, zero, add".
  EXPECT_THAT((std::array{Byte(148), Byte(173), Byte(174), Byte(199)}), ElementsAre(0, 0xA, 1, 5));
  // The third target lies beyond the count and keeps its defaults, a full write mask included.
  EXPECT_THAT(Words(201, 6), testing::Each(0));
  EXPECT_EQ(Byte(225), 0xFu);
  request_.diag_mode = DiagMode::kFlat;
  EXPECT_THAT((std::array{Byte(173), Byte(174), Byte(199)}), ElementsAre(7, 0, 0));
  request_.diag_mode = DiagMode::kOff;
  request_.targets.colorless = true;
  EXPECT_EQ(Byte(173), 0u);
}

TEST_F(PipelineState, EveryVertexInputIsFed) {
  request_.flags = 0x100;
  EXPECT_THAT(Words(361, 3), ElementsAre(5, 33, 32));
  // An element is a length byte, the name and five words, so POSITION takes 1 + 8 + 20 = 29 bytes
  // and COLOR starts at 402. The second word is the location and the fourth the slot.
  EXPECT_THAT(Words(373 + 1 + 8, 5), ElementsAre(0, 0, 6, 0, 0));    // POSITION
  EXPECT_THAT(Words(402 + 1 + 5, 5), ElementsAre(0, 12, 24, 2, 0));  // COLOR
  EXPECT_THAT(Words(428 + 1 + 8, 5), ElementsAre(31, 1, 2, 15, 0));  // The first filler.
  // The 32 elements are two real ones and 30 fillers of 29 bytes. Three slots follow as index,
  // stride and a third word; the fillers share slot 15, whose stride is 0.
  EXPECT_THAT(Words(428 + 30 * 29, 12), ElementsAre(3, 0, 12, 1, 2, 4, 1, 15, 0, 1, 0, 0x100));
  EXPECT_EQ(Bytes().size(), 428u + 30 * 29 + 48);
}

TEST_F(PipelineState, StoredDescriptionsAreRangeChecked) {
  const std::vector<uint8_t> good = Bytes();
  EXPECT_EQ(SerializeDescription(ParseDescription(good).value()), good);
  for (size_t size = 0; size < good.size(); ++size) {
    EXPECT_FALSE(ParseDescription(std::span(good).first(size))) << size;
  }
  // The slots are counted from the end: three of 12 bytes and 8 bytes after them make 44.
  const size_t slots = good.size() - 44;
  // Some values are in range and clash with another field: 386 = 1 gives POSITION the first
  // filler's location, and slot index 2 is already taken by COLOR's slot.
  const std::pair<size_t, uint8_t> damages[] = {{0, 2},
                                                {1, 9},
                                                {1, 0},
                                                {13, 0x7F},
                                                {19, 2},
                                                {34, 9},
                                                {62, 9},
                                                {66, 3},
                                                {70, 1},
                                                {104, 7},
                                                {108, 4},
                                                {112, 3},
                                                {116, 0},
                                                {116, 21},
                                                {116, 33},
                                                {116, 55},
                                                {149, 14},
                                                {157, 6},
                                                {173, 16},
                                                {356, 200},
                                                {356, 2},
                                                {360, 1},
                                                {365, 20},
                                                {369, 65},
                                                {386, 32},
                                                {386, 1},
                                                {390, 7},
                                                {390, 200},
                                                {394, 1},
                                                {399, 8},
                                                {slots, 16},
                                                {slots, 2},
                                                {slots + 5, 9},
                                                {slots + 8, 3},
                                                {good.size() - 8, 1},
                                                {good.size() - 4, 1}};
  for (const auto& [offset, value] : damages) {
    std::vector<uint8_t> damaged = good;
    damaged[offset] = value;
    EXPECT_FALSE(ParseDescription(damaged)) << "byte " << offset << " = " << int{value};
  }
  PipelineDescription fed_twice = ParseDescription(good).value();
  fed_twice.elements.push_back(fed_twice.elements.front());
  EXPECT_FALSE(ParseDescription(SerializeDescription(fed_twice)));
}

TEST(WarmupFile, LastRecordOfAKeyWinsAndADamagedTailIsLeftOut) {
  const auto record = [](char key, char content) {
    // The size, 0x19 = 25, counts the key, two hashes of 8 bytes each and one byte of content, but
    // not the 8 bytes before it. The explicit length 8 keeps the zero bytes in the string.
    return std::string("GLP2\x19\0\0\0", 8) + key + std::string(7, 0) + std::string(8, 1) +
           std::string(8, 2) + content;
  };
  const std::string good = record(7, 'a') + record(3, 'b') + record(7, 'c');
  // The tails are nothing, a record one byte short of its 33, a wrong mark, a size of 23 that
  // can't hold the three 8-byte fields, and a size far past the end.
  for (const std::string& tail : {std::string(), record(4, 'd').substr(0, 32), std::string(40, 'x'),
                                  std::string("GLP2\x17\0\0\0", 8) + std::string(40, 0),
                                  "GLP2\xFF\xFF\xFF\xFF" + std::string(40, 0)}) {
    const WarmupContents contents = ParseWarmupFile(AsBytes(good + tail));
    // The replaced record of key 7 still counts as intact, so this is all 99 bytes though two
    // records come back.
    EXPECT_EQ(contents.intact_bytes, good.size());
    ASSERT_EQ(contents.records.size(), 2u);
    EXPECT_EQ(contents.records[0].pixel_hash, 0x0202020202020202u);
    EXPECT_THAT(SerializeRecord(contents.records[0]), testing::ElementsAreArray(record(7, 'c')));
  }
}

}  // namespace
}  // namespace sarn::native
