#version 460
#extension GL_GOOGLE_include_directive : require
#include "copy_common.glsl"

const uint kModeFloat24 = 2u;

layout(location = 0) out float result;

// Drops the precision that the console's 20e4 float does not have.
float TruncateToFloat24(float depth) {
  const float kSmallestNormal = 1.0 / 16384.0;
  const float kDenormalSteps = 17179869184.0;  // 2^34
  if (depth < kSmallestNormal) return floor(depth * kDenormalSteps) / kDenormalSteps;
  return uintBitsToFloat(floatBitsToUint(min(depth, 1.9999998807907104)) & ~7u);
}

void main() {
  const float depth = SourceTexel(ivec2(gl_FragCoord.xy)).r;
  result = g_Push.Mode == kModeFloat24 ? TruncateToFloat24(depth) : depth;
}
