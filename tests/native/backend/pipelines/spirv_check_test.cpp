#include "native/backend/pipelines/spirv_check.h"

#include <gmock/gmock.h>

#include "support/bytes.h"
#include "tests/standin/tools/guest_shaders.h"

namespace sarn::native {
namespace {

using enum ShaderStage;
using Module = std::vector<uint8_t>;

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

Module WithWord(Module module, size_t index, uint32_t word) {
  StoreLittle<uint32_t>(&module[index * 4], word);
  return module;
}

Module Cut(Module module, size_t bytes) {
  module.resize(bytes);
  return module;
}

TEST(SpirvModuleFault, LetsOnlyAWholeModuleOfItsOwnStageThrough) {
  EXPECT_EQ(SpirvModuleFault(Vertex(), kVertex), std::nullopt);
  EXPECT_EQ(SpirvModuleFault(Pixel(), kPixel), std::nullopt);
  EXPECT_EQ(SpirvModuleFault(WithWord(Vertex(), 3, kMostSpirvIds), kVertex), std::nullopt);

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
      {"word count 0", WithWord(Vertex(), 5, 0x00000011), kVertex, "instructions run past the end"},
  };
  for (const auto& damaged : kDamaged) {
    const std::optional<std::string_view> fault = SpirvModuleFault(damaged.module, damaged.stage);
    ASSERT_TRUE(fault) << damaged.what;
    if (!damaged.fault.empty()) {
      EXPECT_EQ(*fault, damaged.fault) << damaged.what;
    }
  }
}

}  // namespace
}  // namespace sarn::native
