// The push constants of the built-in full-screen draws: PushConstants in frame/device_objects.h.
layout(push_constant) uniform PushConstants {
  uint TextureIndex;
  uint SamplerIndex;
  ivec2 SourceMinusDest;
  float Scale;
  uint Mode;
} g_Push;
