#version 450
layout(push_constant) uniform Push { vec4 color; float depth; } push;
layout(constant_id = 7) const uint kRedSteps = 0;
layout(location = 0) out vec4 result;
void main() { result = push.color + vec4(float(kRedSteps) / 255.0, 0.0, 0.0, 0.0); }
