#include "native/backend/pipelines/shader_translation.h"

#include <string_view>

#include "base/log.h"
#include "native/backend/pipelines/spirv_folder.h"
#include "native/backend/pipelines/tool_runner.h"
#include "support/files.h"
#include "support/text.h"

namespace sarn::native {
namespace {

constexpr char kContainerExtension[] = ".bin";
constexpr char kHlslExtension[] = ".hlsl";
constexpr std::string_view kIndirectFetch = "= vfetchIndirect(";

struct Replacement {
  std::string_view description;
  std::string_view line;
  std::string_view by;
};

constexpr Replacement kTilesVariant[] = {
    {"line", "r0.y = select(r0.y > 0.0, c255.x, c255.y);", "r0.y = c255.x;"},
    {"second line", "oC0.z = select(r0.w > 0.0, r1.x, c255.z);",
     "oC0.z = select(r0.w > 0.0, max(r1.x, 0.0625), c255.z);"},
};

std::filesystem::path Absolute(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute;
}

std::string Tool(const std::filesystem::path& tools_dir, const std::string& name) {
  return PathToUtf8(tools_dir / (name + platform::kDefaults.tool_extension));
}

}  // namespace

ShaderTranslation::ShaderTranslation(std::string name, ShaderStage stage,
                                     const std::filesystem::path& spirv_dir)
    : name_(std::move(name)),
      stage_(stage),
      spirv_dir_(Absolute(spirv_dir)),
      cache_dir_(Absolute(spirv_dir.parent_path() / "shader_cache")) {}

bool ShaderTranslation::HasVariant() const {
  return name_ == ShaderName(ShaderStage::kPixel, kPenumbraShaderHash);
}

bool ShaderTranslation::IsComplete() const {
  return FileExists(spirv_dir_ / (name_ + kSpirvExtension)) &&
         (!HasVariant() || FileExists(spirv_dir_ / (name_ + kTilesSuffix + kSpirvExtension)));
}

void ShaderTranslation::SaveContainer(std::span<const uint8_t> container) const {
  CreateFolders(spirv_dir_);
  const std::filesystem::path path = cache_dir_ / (name_ + kContainerExtension);
  if (!FileExists(path)) WriteThenRename(path, container);
}

bool ShaderTranslation::Compile(const std::filesystem::path& tools_dir,
                                std::stop_token stop) const {
  const std::filesystem::path hlsl_path = cache_dir_ / (name_ + kHlslExtension);
  if (!RunTool(
          {Tool(tools_dir, "XenosRecomp"), PathToUtf8(cache_dir_ / (name_ + kContainerExtension)),
           PathToUtf8(hlsl_path), PathToUtf8(tools_dir / "shader_common.h")},
          stop)) {
    return false;
  }
  const std::optional<std::string> hlsl = ReadFileText(hlsl_path);
  if (!hlsl) return false;
  if (HasVariant() &&
      !(WriteVariantHlsl(*hlsl) && CompileHlsl(tools_dir, name_ + kTilesSuffix, false, stop))) {
    return false;
  }
  const bool indirect = stage_ == ShaderStage::kVertex && hlsl->find(kIndirectFetch) != hlsl->npos;
  return CompileHlsl(tools_dir, name_, indirect, stop);
}

bool ShaderTranslation::WriteVariantHlsl(std::string hlsl) const {
  for (const auto& [description, line, by] : kTilesVariant) {
    const size_t at = hlsl.find(line);
    if (at == hlsl.npos || hlsl.find(line, at + 1) != hlsl.npos) {
      SARN_LOG_WARN("[native] shader variant {}{}: the {} to replace was not found exactly once",
                    name_, kTilesSuffix, description);
      return false;
    }
    hlsl.replace(at, line.size(), by);
  }
  return WriteFileText(cache_dir_ / (name_ + kTilesSuffix + kHlslExtension), hlsl);
}

bool ShaderTranslation::CompileHlsl(const std::filesystem::path& tools_dir, const std::string& name,
                                    bool indirect, std::stop_token stop) const {
  const bool vertex = stage_ == ShaderStage::kVertex;
  const std::filesystem::path temporary = spirv_dir_ / (name + kSpirvExtension + ".tmp");
  std::vector<std::string> arguments = {Tool(tools_dir, "dxc"), "-T", vertex ? "vs_6_0" : "ps_6_0"};
  arguments.insert(arguments.end(),
                   {"-HV", "2021", "-all-resources-bound", "-spirv", "-fvk-use-dx-layout",
                    "-Wno-ignored-attributes", "-Qstrip_debug"});
  if (vertex) arguments.emplace_back("-fvk-invert-y");
  arguments.insert(arguments.end(), {"-Fo", PathToUtf8(temporary),
                                     PathToUtf8(cache_dir_ / (name + kHlslExtension))});
  if (!RunTool(std::move(arguments), stop)) return false;
  if (indirect && !WriteFileText(spirv_dir_ / (name + kIndirectExtension), "")) return false;
  return !MoveIntoPlace(temporary, spirv_dir_ / (name + kSpirvExtension));
}

}  // namespace sarn::native
