// One guest shader's way from its container to SPIR-V, through the outside tools.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <stop_token>
#include <string>

#include "native/packet/guest_shader.h"

namespace sarn::native {

class ShaderTranslation {
 public:
  // Containers and HLSL go to the "shader_cache" folder beside the SPIR-V folder.
  ShaderTranslation(std::string name, ShaderStage stage, const std::filesystem::path& spirv_dir);

  // The module exists, and so does its variant if it has one.
  bool IsComplete() const;
  // Leaves an existing file as it is, unless it is a cut piece of this container. A failure shows
  // when Compile() finds no container.
  void SaveContainer(std::span<const uint8_t> container) const;
  // A module gets its final name last, when it is whole and its marker is in place. Every file is
  // made under a name of this process's own, so that hosts that share the folder compile side by
  // side.
  bool Compile(const std::filesystem::path& tools_dir, std::stop_token stop) const;

 private:
  bool HasVariant() const;
  bool CompileVariant(const std::filesystem::path& tools_dir, std::string hlsl,
                      std::stop_token stop) const;
  bool CompileHlsl(const std::filesystem::path& tools_dir, const std::filesystem::path& hlsl,
                   const std::string& name, bool indirect, std::stop_token stop) const;

  std::string name_;
  ShaderStage stage_;
  // Absolute, so that no tool takes a path for an option.
  std::filesystem::path spirv_dir_;
  std::filesystem::path cache_dir_;
};

}  // namespace sarn::native
