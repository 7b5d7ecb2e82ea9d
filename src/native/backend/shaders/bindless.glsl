#extension GL_EXT_nonuniform_qualifier : require

layout(set = 0, binding = 0) uniform texture2D g_Textures[];
layout(set = 3, binding = 0) uniform sampler g_Samplers[];

vec4 SampleTop(uint texture_index, uint sampler_index, vec2 uv) {
  return textureLod(sampler2D(g_Textures[texture_index], g_Samplers[sampler_index]), uv, 0.0);
}
