#version 460
#extension GL_GOOGLE_include_directive : require
#include "copy_common.glsl"
#include "resolve_common.glsl"

const uint kModeDoubleSize = 3u;

layout(location = 0) out vec4 color;

void main() {
  ivec2 position = ivec2(gl_FragCoord.xy);
  if (g_Push.Mode == kModeDoubleSize) position /= 2;
  color = ResolvedTexel(SourceTexel(position), g_Push.Scale, g_Push.Mode);
}
