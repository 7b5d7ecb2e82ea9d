// The interface of the full-screen copies: the bindless textures and the backend's push constants.
#extension GL_EXT_nonuniform_qualifier : require
#extension GL_EXT_samplerless_texture_functions : require
#include "../../shaders/push_constants.glsl"

layout(set = 0, binding = 0) uniform texture2D g_Textures[];

// Rounding the edges of a scaled rectangle can reach one texel past the source.
ivec2 SourcePosition(ivec2 dest) {
  const ivec2 last = textureSize(g_Textures[g_Push.TextureIndex], 0) - 1;
  return clamp(dest + g_Push.SourceMinusDest, ivec2(0), last);
}

vec4 SourceTexel(ivec2 dest) {
  return texelFetch(g_Textures[g_Push.TextureIndex], SourcePosition(dest), 0);
}
