#include "native/backend/pipelines/shader_translation.h"

#include <algorithm>

#include "base/log.h"
#include "native/backend/pipelines/spirv_folder.h"
#include "native/backend/pipelines/tool_runner.h"
#include "support/files.h"
#include "support/shader_tools.h"
#include "support/text.h"

namespace sarn::native {
namespace {

constexpr char kContainerExtension[] = ".bin";
constexpr char kHlslExtension[] = ".hlsl";

std::filesystem::path Absolute(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute;
}

// What a full disk can leave of a container saved in place by an older host: the first part of the
// bytes that the game creates under that name.
bool IsCutShort(const std::filesystem::path& path, std::span<const uint8_t> container) {
  const std::optional<std::vector<uint8_t>> saved = ReadFileBytes(path);
  if (!saved || saved->size() >= container.size() ||
      !std::equal(saved->begin(), saved->end(), container.begin())) {
    return false;
  }
  SARN_LOG_INFO("[native] shader container {}: {} of its {} bytes were saved; saved again",
                PrintablePath(path.filename()), saved->size(), container.size());
  return true;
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
  if (FileExists(path) && !IsCutShort(path, container)) return;
  // A cut container would fail its shader at every start: it goes, even when it cannot be replaced.
  if (!WriteThenRename(path, container)) RemoveFile(path);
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
  const bool indirect =
      stage_ == ShaderStage::kVertex && hlsl->find(shader_tools::kIndirectFetch) != hlsl->npos;
  return CompileHlsl(tools_dir, name_, indirect, stop);
}

bool ShaderTranslation::WriteVariantHlsl(std::string hlsl) const {
  for (const auto& [description, line, by] : shader_tools::kTilesVariant) {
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
  const std::filesystem::path temporary =
      spirv_dir_ / (name + kSpirvExtension + kUnfinishedExtension);
  std::vector<std::string> arguments = shader_tools::CompilerArguments(
      stage_ == ShaderStage::kPixel, cache_dir_ / (name + kHlslExtension), temporary);
  arguments.insert(arguments.begin(), Tool(tools_dir, "dxc"));
  if (!RunTool(std::move(arguments), stop)) return false;
  if (indirect && !WriteFileText(spirv_dir_ / (name + kIndirectExtension), "")) return false;
  return !MoveIntoPlace(temporary, spirv_dir_ / (name + kSpirvExtension));
}

}  // namespace sarn::native
