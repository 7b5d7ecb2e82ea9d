#include "native/backend/pipelines/shader_translation.h"

#include <algorithm>

#include "base/log.h"
#include "native/backend/pipelines/spirv_folder.h"
#include "native/backend/pipelines/tool_runner.h"
#include "support/files.h"
#include "support/process.h"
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

// Ends the name of each file that this process works on, so that two hosts in one folder never
// write, take or remove each other's. The SPIR-V preload passes such files over.
const std::string& WorkSuffix() {
  static const std::string suffix = fmt::format(".{}{}", CurrentProcessId(), kUnfinishedExtension);
  return suffix;
}

// A file under this process's own name while it is made. It goes when this ends, unless it was
// moved to its final name, or is to be kept and is moved then.
class WorkFile {
 public:
  explicit WorkFile(std::filesystem::path final_path, bool keep = false)
      : final_(std::move(final_path)), work_(final_), keep_(keep) {
    work_ += WorkSuffix();
  }
  WorkFile(const WorkFile&) = delete;
  WorkFile& operator=(const WorkFile&) = delete;
  ~WorkFile() {
    if (keep_) sarn::MoveIntoPlace(work_, final_);
    RemoveFile(work_);
  }

  const std::filesystem::path& path() const { return work_; }
  std::string Argument() const { return PathToUtf8(work_); }

  // Another process may have given the file its final name first, and may still hold it open.
  bool MoveIntoPlace() const { return !sarn::MoveIntoPlace(work_, final_) || FileExists(final_); }

 private:
  std::filesystem::path final_;
  std::filesystem::path work_;
  bool keep_;
};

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
  const bool exists = FileExists(path);
  if (exists && !IsCutShort(path, container)) return;
  // A cut container would fail its shader at every start: it goes, even when it cannot be replaced.
  if (!WriteThenRename(path, container, WorkSuffix()) && exists) RemoveFile(path);
}

bool ShaderTranslation::Compile(const std::filesystem::path& tools_dir,
                                std::stop_token stop) const {
  // The HLSL stays beside its container, for whoever looks into a failure.
  const WorkFile hlsl_file(cache_dir_ / (name_ + kHlslExtension), true);
  if (!RunTool(
          {Tool(tools_dir, "XenosRecomp"), PathToUtf8(cache_dir_ / (name_ + kContainerExtension)),
           hlsl_file.Argument(), PathToUtf8(tools_dir / "shader_common.h")},
          stop)) {
    return false;
  }
  const std::optional<std::string> hlsl = ReadFileText(hlsl_file.path());
  if (!hlsl) return false;
  if (HasVariant() && !CompileVariant(tools_dir, *hlsl, stop)) return false;
  const bool indirect =
      stage_ == ShaderStage::kVertex && hlsl->find(shader_tools::kIndirectFetch) != hlsl->npos;
  return CompileHlsl(tools_dir, hlsl_file.path(), name_, indirect, stop);
}

bool ShaderTranslation::CompileVariant(const std::filesystem::path& tools_dir, std::string hlsl,
                                       std::stop_token stop) const {
  for (const auto& [description, line, by] : shader_tools::kTilesVariant) {
    const size_t at = hlsl.find(line);
    if (at == hlsl.npos || hlsl.find(line, at + 1) != hlsl.npos) {
      SARN_LOG_WARN("[native] shader variant {}{}: the {} to replace was not found exactly once",
                    name_, kTilesSuffix, description);
      return false;
    }
    hlsl.replace(at, line.size(), by);
  }
  const std::string name = name_ + kTilesSuffix;
  const WorkFile hlsl_file(cache_dir_ / (name + kHlslExtension), true);
  return WriteFileText(hlsl_file.path(), hlsl) &&
         CompileHlsl(tools_dir, hlsl_file.path(), name, false, stop);
}

bool ShaderTranslation::CompileHlsl(const std::filesystem::path& tools_dir,
                                    const std::filesystem::path& hlsl, const std::string& name,
                                    bool indirect, std::stop_token stop) const {
  const WorkFile module(spirv_dir_ / (name + kSpirvExtension));
  std::vector<std::string> arguments =
      shader_tools::CompilerArguments(stage_ == ShaderStage::kPixel, hlsl, module.path());
  arguments.insert(arguments.begin(), Tool(tools_dir, "dxc"));
  if (!RunTool(std::move(arguments), stop)) return false;
  if (indirect && !WriteFileText(spirv_dir_ / (name + kIndirectExtension), "")) return false;
  return module.MoveIntoPlace();
}

}  // namespace sarn::native
