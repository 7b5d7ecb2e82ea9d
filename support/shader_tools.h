// What the host and the launcher both know of the outside shader tools and of their output.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/text.h"

namespace sarn::shader_tools {

// In the HLSL of a vertex shader that fetches its own vertices.
inline constexpr std::string_view kIndirectFetch = "= vfetchIndirect(";

struct LineReplacement {
  std::string_view description;
  std::string_view line;
  std::string_view by;
};

// What makes the "_tiles2" variant of the penumbra shader's HLSL.
inline constexpr LineReplacement kTilesVariant[] = {
    {"line", "r0.y = select(r0.y > 0.0, c255.x, c255.y);", "r0.y = c255.x;"},
    {"second line", "oC0.z = select(r0.w > 0.0, r1.x, c255.z);",
     "oC0.z = select(r0.w > 0.0, max(r1.x, 0.0625), c255.z);"},
};

// The HLSL compiler's arguments after its own path.
inline std::vector<std::string> CompilerArguments(bool pixel, const std::filesystem::path& hlsl,
                                                  const std::filesystem::path& spirv) {
  std::vector<std::string> arguments = {"-T", pixel ? "ps_6_0" : "vs_6_0", "-HV", "2021"};
  arguments.insert(arguments.end(), {"-all-resources-bound", "-spirv", "-fvk-use-dx-layout",
                                     "-Wno-ignored-attributes", "-Qstrip_debug"});
  if (!pixel) arguments.emplace_back("-fvk-invert-y");
  arguments.insert(arguments.end(), {"-Fo", PathToUtf8(spirv), PathToUtf8(hlsl)});
  return arguments;
}

}  // namespace sarn::shader_tools
