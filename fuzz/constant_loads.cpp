// Input: HLSL, as the shader translator might write it.
#include "launcher/shaders/constant_loads.h"

#include "fuzz/fuzz.h"

namespace sarn::fuzz {

void Fuzz(Bytes input) {
  const std::string original = loader::SplitTwoFloatLoads(AsText(input));
  std::string hlsl = original;
  std::string error;
  if (!loader::RewriteConstantLoads(hlsl, &error)) {
    // A refusal must leave the text exactly as SplitTwoFloatLoads() gave it, and must give a
    // reason.
    SARN_REQUIRE(hlsl == original && !error.empty());
    return;
  }
  // The patterns stop before the offset is complete, so each finds loads at many offsets: the last
  // one also matches "+ 16" and "+ 128".
  for (const char* load : {"RawBufferLoad<float4>(g_PushConstants.VertexShaderConstants",
                           "RawBufferLoad<float4>(g_PushConstants.PixelShaderConstants",
                           "RawBufferLoad<uint>(g_PushConstants.SharedConstants + 1"}) {
    SARN_REQUIRE(hlsl.find(load) == hlsl.npos);
  }
}

}  // namespace sarn::fuzz
