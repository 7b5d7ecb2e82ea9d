#version 450
layout(input_attachment_index = 0, set = 0, binding = 0) uniform subpassInput target;
layout(location = 0) out vec4 result;
void main() { result = 1.0 - subpassLoad(target); }
