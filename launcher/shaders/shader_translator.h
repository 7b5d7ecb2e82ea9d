#pragma once

#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

namespace loader {

enum class Phone { kAndroid, kIphone };

// Takes one saved guest shader through the outside tools to a phone's SPIR-V. A shader's name is
// its container's stem, such as "vs_5338696E6825DEA1". Several threads may translate different
// shaders at once.
class ShaderTranslator {
 public:
  using Path = std::filesystem::path;

  struct Places {
    Path tools;
    Path work;  // Holds the patched "shader_common.h", and keeps the log of a shader that failed.
    Path output;
  };

  ShaderTranslator(Places places, Phone phone) : places_(std::move(places)), phone_(phone) {}

  bool IsTranslated(const std::string& name) const;

  // A shader that fails gets no new module, so that the next build tries it again. A stop ends
  // the tool that runs, and fails the shader.
  bool TranslateShader(const std::string& name, const Path& container,
                       const std::stop_token& stop) const;
  // What the tools said of a shader that failed.
  Path LogOf(const std::string& name) const;

 private:
  bool AdaptConstantLoads(const std::string& name, std::string& hlsl, const Path& log) const;
  bool MakeTilesVariant(std::string hlsl, const Path& log, const std::stop_token& stop) const;
  bool CompileShaderSpirv(const std::string& name, const Path& log,
                          const std::stop_token& stop) const;
  bool RunShaderTool(const char* tool, std::vector<std::string> arguments, const Path& log,
                     const std::stop_token& stop) const;

  Path HlslOf(const std::string& name) const;
  Path SpirvOf(const std::string& name) const;

  Places places_;
  Phone phone_;
};

}  // namespace loader
