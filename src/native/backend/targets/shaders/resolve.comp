#version 460
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_nonuniform_qualifier : require
#extension GL_EXT_samplerless_texture_functions : require
#include "resolve_common.glsl"

layout(local_size_x = 8, local_size_y = 8) in;

layout(set = 0, binding = 0) uniform texture2D g_Textures[];
layout(set = 1, binding = 0) uniform writeonly image2D g_Dest[];

layout(push_constant) uniform Push {
  uint Source;
  uint Dest;
  ivec2 SourceOrigin;
  ivec2 DestOrigin;
  uvec2 Size;
  float Scale;
  uint Mode;
};

void main() {
  if (any(greaterThanEqual(gl_GlobalInvocationID.xy, Size))) return;
  const ivec2 offset = ivec2(gl_GlobalInvocationID.xy);
  const vec4 texel = texelFetch(g_Textures[Source], SourceOrigin + offset, 0);
  imageStore(g_Dest[Dest], DestOrigin + offset, ResolvedTexel(texel, Scale, Mode));
}
