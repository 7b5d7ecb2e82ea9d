/*
 * Puts a select macro and one placeholder function per load type in front of the HLSL, then
 * rewrites vk::RawBufferLoad<T> for those types into plain calls, which CompleteModule() later
 * recognises by their name prefix.
 */
#include <fmt/format.h>

#include "standin/tools/compiler/dialect.h"

namespace standin {
namespace {

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

std::string ToGlslangHlsl(std::string hlsl) {
  std::string prelude = "#define select(CONDITION, A, B) ((CONDITION) ? (A) : (B))\n";
  for (const std::string_view type : {"uint", "int", "uint64_t", "float", "float2", "float4"}) {
    const std::string name = fmt::format("{}{}", kLoadPlaceholder, type);
    prelude +=
        fmt::format("{0} {1}(uint64_t address, uint alignment = 4) {{ return 0; }}\n", type, name);
    ReplaceAll(hlsl, fmt::format("vk::RawBufferLoad<{}>", type), name);
  }
  ReplaceAll(hlsl, "(1ull ", "(1ul ");
  // The #line directive makes glslang count lines from the start of the given HLSL, not of the
  // prelude.
  return prelude + "#line 1\n" + hlsl;
}

}  // namespace standin
