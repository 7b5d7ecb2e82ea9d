/*
 * Picks the folder of shader modules from the setting, or one under the base folder when that is
 * empty, and reads a shader's stage from the start of its file name.
 */
#include "native/backend/pipelines/spirv_folder.h"

#include "base/paths.h"
#include "support/text.h"

SARN_CVAR(
    std::string, sarn_native_spirv_dir, "",
    "Directory of precompiled shaders (<vs|ps>_<hash>.spv); default derive/native/census1/spirv");

namespace sarn::native {

std::optional<ShaderStage> StageOfFile(std::string_view file_name) {
  for (const ShaderStage stage : {ShaderStage::kVertex, ShaderStage::kPixel}) {
    // substr(2) throws on a name shorter than two characters, so the prefix is tested first.
    if (file_name.starts_with(StageName(stage)) && file_name.substr(2).starts_with('_')) {
      return stage;
    }
  }
  return std::nullopt;
}

std::filesystem::path DefaultSpirvDir() { return BaseFolder() / "spirv"; }

std::filesystem::path SpirvDir() {
  const std::string& setting = SARN_GET(sarn_native_spirv_dir);
  return setting.empty() ? DefaultSpirvDir() : PathFromUtf8(setting);
}

}  // namespace sarn::native
