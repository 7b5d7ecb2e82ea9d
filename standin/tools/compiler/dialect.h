// glslang compiles HLSL, but knows neither vk::RawBufferLoad nor unbounded descriptor arrays. These
// two steps around it add them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

// A load becomes the call of a placeholder function whose name begins like this.
inline constexpr std::string_view kLoadPlaceholder = "RawBufferLoad_";

// HLSL 2021 as the translator writes it, in the form that glslang accepts.
std::string ToGlslangHlsl(std::string hlsl);

// Turns the placeholders' calls into loads through an address, unbounds the arrays of textures and
// samplers, and strips the debug names. The module must not have been optimised.
std::vector<uint32_t> CompleteModule(std::span<const uint32_t> words);

}  // namespace standin
