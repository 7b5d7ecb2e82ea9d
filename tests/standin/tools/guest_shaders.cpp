/*
 * Turns the description of a guest shader into the SPIR-V file that a test installs: container
 * bytes first, then HLSL from the translator, then SPIR-V from the HLSL compiler. Both tools run
 * through one disk cache, keyed by the input and by the tools themselves, so later runs can reuse
 * the results. A tool that cannot start or ends with an error raises an exception that carries its
 * log.
 */
#include "tests/standin/tools/guest_shaders.h"

#include <fmt/format.h>
#include <xxhash.h>

#include <random>
#include <stdexcept>

#include "support/bytes.h"
#include "support/files.h"
#include "support/process.h"
#include "support/text.h"
#include "tests/support/temp_folder.h"

namespace sarn::test {
namespace {

// Each file's hash seeds the next, so a change to any of the three gives new cache keys. The
// static makes it one computation per process.
uint64_t ToolsDigest() {
  static const uint64_t digest = [] {
    uint64_t hash = 0;
    for (const char* file : {SARN_TRANSLATOR, SARN_HLSL_COMPILER, "shader_common.h"}) {
      const std::vector<uint8_t> bytes = ReadFileBytes(ShaderToolsDir() / file).value();
      hash = XXH3_64bits_withSeed(bytes.data(), bytes.size(), hash);
    }
    return hash;
  }();
  return digest;
}

// Runs a tool that turns the file "in" of its working folder into the file "out".
std::string RunCached(const char* tool, std::vector<std::string> arguments,
                      std::span<const uint8_t> input) {
  // The arguments enter the key by their number. That tells the two compiler calls apart: 13 for a
  // vertex shader, with its extra flag, and 12 for a pixel shader.
  const std::filesystem::path cached =
      ShaderToolsDir().parent_path().parent_path() / "test_shaders" /
      fmt::format("{:016X}", XXH3_64bits_withSeed(input.data(), input.size(),
                                                  ToolsDigest() + arguments.size()));
  if (std::optional<std::string> output = ReadFileText(cached)) return *output;

  // A folder for each run lets several runs use the fixed names in and out at the same time.
  const TempFolder folder;
  WriteFileBytes(folder / "in", input);
  arguments.insert(arguments.begin(), PathToUtf8(ShaderToolsDir() / tool));
  std::optional<Process> process =
      Process::Start({arguments, folder.path(), folder / "log", false});
  if (!process || process->Wait() != 0) {
    throw std::runtime_error(
        fmt::format("{} failed: {}", tool, ReadFileText(folder / "log").value_or("")));
  }
  const std::string output = ReadFileText(folder / "out").value();
  // The rename lets a reader find either no file or a complete one. The random suffix keeps
  // processes that produce the same entry from sharing a temporary name.
  WriteThenRename(cached, output, fmt::format(".{}", std::random_device()()));
  return output;
}

}  // namespace

std::filesystem::path ShaderToolsDir() { return ExecutableDir() / "tools"; }

std::vector<uint8_t> MakeContainer(const guest_shader::Shader& shader) {
  std::vector<uint8_t> container(guest_shader::ContainerSize(shader));
  guest_shader::WriteContainer(shader, container.data());
  return container;
}

std::string TranslateShader(const guest_shader::Shader& shader) {
  return RunCached(SARN_TRANSLATOR, {"in", "out", PathToUtf8(ShaderToolsDir() / "shader_common.h")},
                   MakeContainer(shader));
}

std::vector<uint8_t> CompileHlsl(Stage stage, const std::string& hlsl) {
  const bool vertex = stage == Stage::kVertex;
  std::vector<std::string> arguments = {"-T",
                                        vertex ? "vs_6_0" : "ps_6_0",
                                        "-HV",
                                        "2021",
                                        "-all-resources-bound",
                                        "-spirv",
                                        "-fvk-use-dx-layout",
                                        "-Wno-ignored-attributes",
                                        "-Qstrip_debug"};
  // Vulkan's clip space has y pointing down, so the compiler is told to flip it where positions
  // are written.
  if (vertex) arguments.push_back("-fvk-invert-y");
  arguments.insert(arguments.end(), {"-Fo", "out", "in"});
  const std::string module = RunCached(SARN_HLSL_COMPILER, arguments, AsBytes(hlsl));
  return {module.begin(), module.end()};
}

uint64_t InstallShader(const std::filesystem::path& spirv_dir, const guest_shader::Shader& shader) {
  const std::vector<uint8_t> container = MakeContainer(shader);
  // Covers the whole container. The same number names the file, as 16 hexadecimal digits behind
  // vs_ or ps_, and goes back to the caller.
  const uint64_t hash = XXH3_64bits(container.data(), container.size());
  InstallShaderAs(spirv_dir,
                  fmt::format("{}_{:016X}", shader.stage == Stage::kVertex ? "vs" : "ps", hash),
                  shader);
  return hash;
}

void InstallShaderAs(const std::filesystem::path& spirv_dir, const std::string& name,
                     const guest_shader::Shader& shader) {
  const std::string hlsl = TranslateShader(shader);
  if (hlsl.find("= vfetchIndirect(") != hlsl.npos)
    WriteFileText(spirv_dir / (name + ".indirect"), "");
  // Written after the marker, so a shader with indirect vertex fetches has its marker in place by
  // the time the module appears.
  WriteThenRename(spirv_dir / (name + ".spv"), CompileHlsl(shader.stage, hlsl));
}

}  // namespace sarn::test
