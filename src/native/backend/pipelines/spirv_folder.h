// Where translated guest shaders lie and what their files are called.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/cvar.h"
#include "native/packet/guest_shader.h"

SARN_DECLARE_CVAR(std::string, sarn_native_spirv_dir);

namespace sarn::native {

// A shader's files are its ShaderName(), an optional variant suffix and one of these.
inline constexpr char kSpirvExtension[] = ".spv";
// Follows kSpirvExtension while the compiler is still writing the module.
inline constexpr char kUnfinishedExtension[] = ".tmp";
// An empty file: the vertex shader reads its vertices through the vertex fetch table.
inline constexpr char kIndirectExtension[] = ".indirect";

// A module of this game's shaders has a few kilobytes; a file above this is damage and is not read.
inline constexpr uint64_t kMaxSpirvFileBytes = 16 << 20;

// The deferred sun light. In its variant every tile takes the per-pixel penumbra path.
inline constexpr uint64_t kPenumbraShaderHash = 0xD258EBE32001470C;
inline constexpr char kTilesSuffix[] = "_tiles2";

// The stage that a file's name gives, such as "ps_0123456789ABCDEF.spv"; empty for other names.
std::optional<ShaderStage> StageOfFile(std::string_view file_name);

std::filesystem::path DefaultSpirvDir();
// sarn_native_spirv_dir as it is now, or the default when that is empty.
std::filesystem::path SpirvDir();

}  // namespace sarn::native
