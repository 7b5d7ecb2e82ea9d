#version 450
#extension GL_EXT_nonuniform_qualifier : require
layout(set = 0, binding = 0) uniform sampler nearest;
layout(set = 0, binding = 1) uniform texture2D textures[];
layout(set = 1, binding = 0) uniform Choice { uint index; } choice;
layout(location = 0) out vec4 result;
void main() { result = texture(sampler2D(textures[choice.index], nearest), vec2(0.5)); }
