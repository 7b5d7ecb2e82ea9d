#version 450
// One triangle over the whole viewport.
layout(push_constant) uniform Push { vec4 color; float depth; } push;
void main() {
  gl_Position = vec4(vec2(gl_VertexIndex & 1, gl_VertexIndex >> 1) * 4.0 - 1.0, push.depth, 1.0);
}
