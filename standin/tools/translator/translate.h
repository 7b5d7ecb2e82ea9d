#pragma once

#include <string>

#include "standin/tools/shader_container.h"

namespace standin {

// The shader's HLSL, to follow shader_common.h. Throws a ToolError for a source that cannot work.
std::string TranslateShader(const guest_shader::Microcode& microcode);

}  // namespace standin
