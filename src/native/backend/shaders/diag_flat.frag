#version 460
// A different shade of magenta for neighbouring primitives.

layout(location = 0) out vec4 out_color;

void main() {
  uint hash = (uint(gl_PrimitiveID) * 2654435761u) >> 24;
  float shade = 0.55 + float(hash) * (0.45 / 255.0);
  out_color = vec4(shade, 0.0, shade, 1.0);
}
