layout(push_constant) uniform PushConstants {
  uvec2 Unused;
  uint TextureIndex;
  uint SamplerIndex;
  vec2 InvHalfSize;
} g_Push;
