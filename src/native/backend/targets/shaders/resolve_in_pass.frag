// The in-pass resolve of colour attachment ATTACHMENT. It writes no attachment.
#version 460
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_nonuniform_qualifier : require
#include "resolve_common.glsl"

const uint kModeDebugMagenta = 2u;
const uint kModeDebugRed = 3u;
const uint kModeDebugOpaque = 4u;

layout(input_attachment_index = ATTACHMENT, set = 0, binding = 0) uniform subpassInput g_Source;
layout(set = 1, binding = 0) uniform writeonly image2D g_Dest[];

layout(push_constant) uniform Push {
  ivec2 DestMinusSource;
  float Scale;
  uint Mode;
  uint DestIndex;
};

void main() {
  vec4 texel = ResolvedTexel(subpassLoad(g_Source), Scale, Mode);
  if (Mode == kModeDebugMagenta) texel = vec4(1.0, 0.0, 1.0, 1.0);
  if (Mode == kModeDebugRed) texel.r += 0.5;
  if (Mode == kModeDebugOpaque) texel.a = 1.0;
  imageStore(g_Dest[DestIndex], ivec2(gl_FragCoord.xy) + DestMinusSource, texel);
}
