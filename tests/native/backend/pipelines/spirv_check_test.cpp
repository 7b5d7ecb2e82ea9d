/*
 * Checks which SPIR-V modules are let through and which fault is reported for the others. One
 * vertex and one pixel shader are compiled from source, and small helpers damage copies of them at
 * a chosen word, length or name. A second test covers how the stage is read from a file name.
 */
#include "native/backend/pipelines/spirv_check.h"

#include "native/backend/pipelines/spirv_folder.h"

#include <gmock/gmock.h>

#include "support/bytes.h"
#include "tests/standin/tools/guest_shaders.h"

namespace sarn::native {
namespace {

using enum ShaderStage;
using Module = std::vector<uint8_t>;

// Compiled at the first call and then shared by the tests, so the helpers change copies and never
// this module.
const Module& Vertex() {
  static const Module module = test::CompileHlsl(
      test::Stage::kVertex, test::TranslateShader({test::Stage::kVertex, "oPos = iPosition0;"}));
  return module;
}

const Module& Pixel() {
  static const Module module = test::CompileHlsl(
      test::Stage::kPixel, test::TranslateShader({test::Stage::kPixel, "oC0 = c0 * c1;"}));
  return module;
}

// The index counts 32-bit words. The header takes words 0 to 4, with the magic at 0, the version
// at 1 and the id bound at 3, so word 5 starts the first instruction.
Module WithWord(Module module, size_t index, uint32_t word) {
  StoreLittle<uint32_t>(&module[index * 4], word);
  return module;
}

Module Cut(Module module, size_t bytes) {
  module.resize(bytes);
  return module;
}

// The index of the first word of the entry point's name.
size_t EntryPointName(const Module& module) {
  // Starts after the header and steps from instruction to instruction. The first word of each has
  // its length in words in the upper half and its opcode in the lower; 15 is OpEntryPoint, whose
  // stage and function id come before the name, hence the 3. The module must be undamaged for the
  // steps to land right.
  for (size_t at = 5; at < module.size() / 4;) {
    const uint32_t word = LoadLittle<uint32_t>(&module[at * 4]);
    if ((word & 0xFFFF) == 15) return at + 3;
    at += word >> 16;
  }
  // Word 0 belongs to the header, so 0 can stand for "not found".
  return 0;
}

Module WithName(const Module& module, std::string_view name) {
  Module renamed = module;
  // Overwrites in place and adds no NUL. "xain" fills one word and leaves the NUL after it, while
  // "mainmain" also covers the word that held the NUL.
  std::ranges::copy(name, renamed.begin() + EntryPointName(module) * 4);
  return renamed;
}

// The entry point ends with "main" and no NUL; the words after it become OpNops, the first byte of
// which is a NUL outside the name.
Module NameWithoutItsNul(Module module) {
  constexpr uint32_t kOpNop = 1 << 16;
  const size_t at = EntryPointName(module) - 3;
  const uint32_t words = LoadLittle<uint32_t>(&module[at * 4]) >> 16;
  // The new length of 4 covers the opcode word, the stage, the function id and "main". The words
  // cut off must still be valid instructions, or the walk would fail before the name is looked at.
  StoreLittle<uint32_t>(&module[at * 4], 4 << 16 | 15);
  for (size_t word = at + 4; word < at + words; ++word) {
    StoreLittle<uint32_t>(&module[word * 4], kOpNop);
  }
  return module;
}

TEST(SpirvModuleFault, LetsOnlyAWholeModuleOfItsOwnStageThrough) {
  EXPECT_EQ(SpirvModuleFault(Vertex(), kVertex), std::nullopt);
  EXPECT_EQ(SpirvModuleFault(Pixel(), kPixel), std::nullopt);
  // The highest bound and version 1.6 are themselves still accepted; the table below has values
  // beyond them.
  EXPECT_EQ(SpirvModuleFault(WithWord(Vertex(), 3, kMostSpirvIds), kVertex), std::nullopt);
  EXPECT_EQ(SpirvModuleFault(WithWord(Vertex(), 1, 0x00010600), kVertex), std::nullopt);
  ASSERT_NE(EntryPointName(Vertex()), 0u);
  ASSERT_EQ(LoadLittle<uint32_t>(&Vertex()[EntryPointName(Vertex()) * 4 + 4]), 0u)
      << "\"main\" and its NUL take two words";
  // The last instruction, the end of the function, claims one word more than there is.
  const Module overlong = WithWord(Vertex(), Vertex().size() / 4 - 1, 0x00020038);

  const struct {
    const char* what;
    Module module;
    ShaderStage stage;
    std::string_view fault;
  } kDamaged[] = {
      {"empty", {}, kVertex, "empty"},
      {"id bound", WithWord(Vertex(), 3, 0xFFFFFFFF), kVertex, "id bound out of range"},
      {"no ids", WithWord(Vertex(), 3, 0), kVertex, "id bound out of range"},
      {"cut to half", Cut(Vertex(), Vertex().size() / 2 / 4 * 4), kVertex, ""},
      {"last word lost", Cut(Pixel(), Pixel().size() - 4), kPixel, ""},
      {"odd size", Cut(Pixel(), Pixel().size() - 1), kPixel, "not a whole number of words"},
      {"pixel shader as vertex", Pixel(), kVertex, "entry point of another stage"},
      {"vertex shader as pixel", Vertex(), kPixel, "entry point of another stage"},
      {"magic", WithWord(Vertex(), 0, 0x03022307), kVertex, "no SPIR-V magic"},
      {"version", WithWord(Vertex(), 1, 0x00020000), kVertex, "unknown version"},
      {"version 1.7", WithWord(Vertex(), 1, 0x00010700), kVertex, "unknown version"},
      {"one word past the end", overlong, kVertex, "instructions run past the end"},
      {"entry point of another name", WithName(Vertex(), "xain"), kVertex,
       "entry point not named main"},
      {"entry point named longer", WithName(Pixel(), "mainmain"), kPixel,
       "entry point not named main"},
      {"word count 0", WithWord(Vertex(), 5, 0x00000011), kVertex, "instructions run past the end"},
      {"name without its NUL", NameWithoutItsNul(Vertex()), kVertex, "entry point not named main"},
  };
  for (const auto& damaged : kDamaged) {
    const std::optional<std::string_view> fault = SpirvModuleFault(damaged.module, damaged.stage);
    ASSERT_TRUE(fault) << damaged.what;
    // An empty text accepts any fault, because where the cut falls decides which one is met first.
    // Both such cuts keep whole words, so neither is merely an odd size.
    if (!damaged.fault.empty()) {
      EXPECT_EQ(*fault, damaged.fault) << damaged.what;
    }
  }
}

TEST(StageOfFile, NeedsTheStageAndItsUnderscore) {
  // "ps" and "p" are shorter than the prefix, so the length has to be respected before the
  // underscore is looked at.
  const std::pair<std::string_view, std::optional<ShaderStage>> kNames[] = {
      {"vs_0123456789ABCDEF.spv", kVertex},
      {"ps_0123456789ABCDEF_tiles2.spv", kPixel},
      {"vsx0123456789ABCDEF.spv", std::nullopt},
      {"ps", std::nullopt},
      {"p", std::nullopt},
      {"gs_0123456789ABCDEF.spv", std::nullopt},
  };
  for (const auto& [name, stage] : kNames) EXPECT_EQ(StageOfFile(name), stage) << name;
}

}  // namespace
}  // namespace sarn::native
