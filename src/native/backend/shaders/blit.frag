#version 460
#extension GL_GOOGLE_include_directive : require
#include "bindless.glsl"
#include "push_constants.glsl"

layout(location = 0) in vec2 in_uv;
layout(location = 0) out vec4 out_color;

void main() {
  out_color = vec4(SampleTop(g_Push.TextureIndex, g_Push.SamplerIndex, in_uv).rgb, 1.0);
}
