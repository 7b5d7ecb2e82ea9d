// Depth and stencil as the game sees them when it fetches a resolved depth buffer as 8:8:8:8.
// SamplerIndex is the bindless index of the stencil view.
#version 460
#extension GL_GOOGLE_include_directive : require
#include "copy_common.glsl"

const uint kModeFloat24 = 1u;

layout(set = 0, binding = 0) uniform utexture2D g_UintTextures[];

layout(location = 0) out vec4 color;

// Twenty bits of mantissa, four of exponent, rounded half to even.
uint Float24Code(float depth) {
  if (!(depth > 0.0)) return 0u;
  uint bits = floatBitsToUint(depth);
  if (bits >= 0x3FFFFFF8u) return 0xFFFFFFu;
  if (depth < 1.0 / 16384.0) {
    bits = ((bits & 0x7FFFFFu) | 0x800000u) >> min(113u - (bits >> 23), 24u);
  } else {
    bits += 0xC8000000u;
  }
  return ((bits + 3u + ((bits >> 3) & 1u)) >> 3) & 0xFFFFFFu;
}

uint Unorm24Code(float depth) {
  // In single precision 1.0 comes out as 2^24.
  return min(uint(clamp(depth, 0.0, 1.0) * 16777215.0 + 0.5), 0xFFFFFFu);
}

void main() {
  const ivec2 position = SourcePosition(ivec2(gl_FragCoord.xy));
  const float depth = texelFetch(g_Textures[g_Push.TextureIndex], position, 0).r;
  const uint stencil = texelFetch(g_UintTextures[g_Push.SamplerIndex], position, 0).r;
  const uint code = g_Push.Mode == kModeFloat24 ? Float24Code(depth) : Unorm24Code(depth);
  color = vec4(uvec4(code >> 8, code, stencil, code >> 16) & 255u) / 255.0;
}
