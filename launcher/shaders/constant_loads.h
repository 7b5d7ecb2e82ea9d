// Translated shaders read their constants through 64-bit buffer addresses, which phone GPUs do
// slowly or not at all. These rewrite the HLSL to read constant buffers in descriptor set 4.
#pragma once

#include <string>
#include <string_view>

namespace loader {

// False, with `hlsl` unchanged and the first offending lines in `error` (which may be null), when
// the shader reads a constant in a form that no rule covers.
bool RewriteConstantLoads(std::string& hlsl, std::string* error);

// Makes two one-float loads of each two-float load of the shared constants, a form that
// RewriteConstantLoads covers.
std::string SplitTwoFloatLoads(std::string_view hlsl);

}  // namespace loader
