// Guest shaders for tests, made by the real tools. Target sarn_test_shaders.
//
//   const uint64_t pixel = test::InstallShader(spirv_dir, {Stage::kPixel, "oC0 = c0;"});
//
// Results are kept in the build folder, so a shader is compiled once for each build of the tools.
// A source that does not compile throws, with the tools' output.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "standin/tools/shader_container.h"

namespace sarn::test {

using guest_shader::Stage;

std::filesystem::path ShaderToolsDir();

std::vector<uint8_t> MakeContainer(const guest_shader::Shader& shader);

// The translator's output.
std::string TranslateShader(const guest_shader::Shader& shader);

// The compiler's output, for HLSL as translated or after a rewrite.
std::vector<uint8_t> CompileHlsl(Stage stage, const std::string& hlsl);

// Writes the ".spv" file, and the ".indirect" marker if it needs one, and returns the hash.
uint64_t InstallShader(const std::filesystem::path& spirv_dir, const guest_shader::Shader& shader);

// The same under a chosen name, such as "ps_D258EBE32001470C_tiles2".
void InstallShaderAs(const std::filesystem::path& spirv_dir, const std::string& name,
                     const guest_shader::Shader& shader);

}  // namespace sarn::test
