#include <gmock/gmock.h>
#include <xxhash.h>

#include <cstdlib>
#include <regex>

#include "standin/game/shaders.h"
#include "standin/tools/penumbra_shader.h"
#include "support/files.h"
#include "support/process.h"
#include "support/text.h"
#include "tests/standin/tools/guest_shaders.h"
#include "tests/standin/tools/hash_pin.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_until.h"

namespace sarn::test {
namespace {

using guest_shader::Shader;
using testing::HasSubstr;
using testing::Not;

constexpr Shader kEverythingVertex = {Stage::kVertex, R"(
  r0 = vfetchIndirect(kPosition0, iVertexId + 1);
  r1 = vfetchIndirect(kPointSize0, 0);
  oPos = r0 + r1 + iPosition3 * cArray(16, 8, iBlendIndices0.x) + c255;
  if (boolConstant(3)) oTexCoord15 = tfetch2DLod(17, iTexCoord9.xy, 0.0);
  oColor1 = select(iColor0 > 0.5, c0, iNormal1);
)"};
constexpr Shader kEverythingPixel = {Stage::kPixel, R"(
  oC0 = tfetch2D(0, iTexCoord0.xy) * tfetch3D(1, iTexCoord15.xyz) * tfetchCube(31, iColor1.xyz);
  for (int i = 0; i < 4; ++i) oC3 += cArray(4, 4, i);
  if (oC3.x < 0.0) discard;
  oDepth = iPos.z * c1.x;
)"};

class ShaderTools : public testing::Test {
 protected:
  int Run(std::vector<std::string> arguments) {
    return Process::Start({arguments, folder_.path(), folder_ / "log"}).value().Wait();
  }
  std::string Log() { return ReadFileText(folder_ / "log").value(); }

  TempFolder folder_;
};

TEST_F(ShaderTools, ModulesAreValidAndUseOnlyThe64BitOperationsThatPhonesCanLower) {
  std::vector<Shader> shaders = {
      kEverythingVertex, kEverythingPixel, {Stage::kPixel, ""}, {Stage::kVertex, ""}};
  for (const Shader* shader : game::shaders::kAll) shaders.push_back(*shader);
  for (const Shader& shader : shaders) {
    SCOPED_TRACE(shader.source);
    WriteFileBytes(folder_ / "module", CompileHlsl(shader.stage, TranslateShader(shader)));
    EXPECT_EQ(Run({"spirv-val", "--target-env", "vulkan1.1", "module"}), 0) << Log();

    ASSERT_EQ(Run({"spirv-dis", "module"}), 0);
    const std::string text = Log();
    EXPECT_THAT(text, Not(HasSubstr("OpConvertUToPtr")));
    const std::regex wide(R"(= Op(\w+) %u?long )");
    for (std::sregex_iterator at(text.begin(), text.end(), wide), end; at != end; ++at) {
      EXPECT_THAT(at->str(1), testing::AnyOf("Load", "Constant", "IAdd", "ISub", "IMul", "Bitcast",
                                             "UConvert", "SConvert", "TypeStruct", "TypeFunction"));
    }
  }
}

// Not even a tool that is killed while its system tool runs leaves one.
TEST_F(ShaderTools, TheCompilerLeavesNoTemporaryFile) {
  const std::filesystem::path wrapper = folder_ / "slow" / "glslangValidator";
  const std::filesystem::path temporary = folder_ / "temporary";
  ASSERT_TRUE(CreateFolders(wrapper.parent_path()) && CreateFolders(temporary));
  ASSERT_TRUE(WriteFileText(wrapper, "#!/bin/sh\ntouch \"$0.running\"\nexec sleep 600\n"));
  std::filesystem::permissions(wrapper, std::filesystem::perms::owner_all);
  ASSERT_TRUE(WriteFileText(folder_ / "in", TranslateShader(kEverythingPixel)));
  const ScopedEnvironment environment(
      {{"PATH", PathToUtf8(wrapper.parent_path()) + ":" + std::getenv("PATH")},
       {"TMPDIR", PathToUtf8(temporary)}});
  std::optional<Process> compiler = Process::Start({
      .arguments = {PathToUtf8(ShaderToolsDir() / "dxc"), "-T", "ps_6_0", "-HV", "2021",
                    "-all-resources-bound", "-spirv", "-fvk-use-dx-layout",
                    "-Wno-ignored-attributes", "-Qstrip_debug", "-Fo", "out", "in"},
      .working_folder = folder_.path(),
      .log_file = folder_ / "log",
      .ends_with_caller = true,
  });
  ASSERT_TRUE(compiler);
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(wrapper.string() + ".running"); }));
  compiler->Terminate();
  EXPECT_TRUE(std::filesystem::is_empty(temporary));
}

TEST_F(ShaderTools, DamagedHlslFails) {
  const std::string hlsl = TranslateShader(kEverythingPixel);
  CompileHlsl(Stage::kPixel, hlsl);
  const std::pair<const char*, const char*> damages[] = {
      {"PixelShaderConstants + 16", "PixelConstants + 16"},
      {"RawBufferLoad<float4>", "RawBufferLoad<float5>"},
      {"vk::RawBufferLoad<float4>(g_PushConstants.PixelShaderConstants + 16, 0x10)", "g_PSC.c[1]"},
      {"discard;", "discard"},
      {"void main(", "void other("}};
  for (const auto& [from, to] : damages) {
    std::string damaged = hlsl;
    damaged.replace(damaged.find(from), std::string_view(from).size(), to);
    EXPECT_THROW(CompileHlsl(Stage::kPixel, damaged), std::runtime_error) << to;
  }
}

TEST_F(ShaderTools, RefuseOtherCommandLinesAndDamagedContainers) {
  const std::string translator = ShaderToolsDir() / "XenosRecomp";
  const std::string header = ShaderToolsDir() / "shader_common.h";
  std::vector<uint8_t> container = MakeContainer(kEverythingPixel);
  WriteFileBytes(folder_ / "whole", container);
  container.pop_back();
  WriteFileBytes(folder_ / "cut", container);
  EXPECT_NE(Run({translator, "cut", "out", header}), 0);
  EXPECT_NE(Run({translator, "whole", "out"}), 0);
  EXPECT_NE(Run({translator, "whole", "-out", header}), 0);
  EXPECT_FALSE(FileExists(folder_ / "out"));
  ASSERT_EQ(Run({translator, "whole", "out", header}), 0);

  const std::vector<std::string> right = {ShaderToolsDir() / "dxc",
                                          "-T",
                                          "ps_6_0",
                                          "-HV",
                                          "2021",
                                          "-all-resources-bound",
                                          "-spirv",
                                          "-fvk-use-dx-layout",
                                          "-Wno-ignored-attributes",
                                          "-Qstrip_debug",
                                          "-Fo",
                                          "module",
                                          "out"};
  EXPECT_EQ(Run(right), 0);
  for (size_t i = 1; i < right.size(); ++i) {
    std::vector<std::string> wrong = right;
    wrong[i] = "-other";
    EXPECT_NE(Run(wrong), 0) << right[i];
  }
}

TEST(ShaderContainer, CarriesTheBitmapOfTheConstantsNamed) {
  const std::vector<uint8_t> container = MakeContainer(
      {Stage::kVertex, "c0 + c65.x + cArray(126, 3, r0.x) + c255 + oC1 + vec2 + c3d"});
  guest_shader::Microcode microcode;
  ASSERT_TRUE(guest_shader::ReadContainer(container.data(), container.size(), microcode));
  EXPECT_THAT(microcode.constants.words, testing::ElementsAre(1, 2 | 3ull << 62, 1, 1ull << 63));
}

TEST(ShaderContainer, PenumbraShaderHasItsHash) {
  using namespace guest_shader;
  const HashPin pin = FindHashPin(Stage::kPixel, kPenumbraShader.source, kPenumbraHash);
  const std::vector<uint8_t> container = MakeContainer(kPenumbraShader);
  EXPECT_EQ(XXH3_64bits(container.data(), container.size()), 0xD258EBE32001470C)
      << "kPenumbraPin should be " << testing::PrintToString(pin.words);
}

}  // namespace
}  // namespace sarn::test
