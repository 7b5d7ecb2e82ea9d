#version 460
// The shade that diag_flat.frag gives the first primitive, for every primitive: without geometry
// shaders a pixel shader cannot read the primitive index.

layout(location = 0) out vec4 out_color;

void main() { out_color = vec4(0.55, 0.0, 0.55, 1.0); }
