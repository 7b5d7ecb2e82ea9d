#version 460
// Completes a triangle, three corners of a rectangle, with the fourth corner.

layout(triangles) in;
layout(triangle_strip, max_vertices = 4) out;

// What a translated guest vertex shader hands to its pixel shader.
const int kTexcoords = 16;
const int kColors = 2;
in gl_PerVertex { vec4 gl_Position; } gl_in[];
layout(location = 0) in vec4 in_texcoord[][kTexcoords];
layout(location = 16) in vec4 in_color[][kColors];
out gl_PerVertex { vec4 gl_Position; };
layout(location = 0) out vec4 out_texcoord[kTexcoords];
layout(location = 16) out vec4 out_color[kColors];

bool IsDrawable(vec4 position) {
  return position.w > 0.0 && !any(isnan(position)) && !any(isinf(position));
}

float SquaredEdge(int from, int to) {
  vec4 p = gl_in[from].gl_Position;
  vec4 q = gl_in[to].gl_Position;
  vec2 edge = p.xy / p.w - q.xy / q.w;
  return dot(edge, edge);
}

// The corner opposite the longest edge.
int RightAngleCorner() {
  float d01 = SquaredEdge(0, 1);
  float d12 = SquaredEdge(1, 2);
  float d20 = SquaredEdge(2, 0);
  return d12 >= d20 && d12 >= d01 ? 0 : d20 >= d01 ? 1 : 2;
}

void EmitCorner(int corner) {
  // The pixel shader of the flat diagnostic mode tells rectangles apart by it.
  gl_PrimitiveID = gl_PrimitiveIDIn;
  gl_Position = gl_in[corner].gl_Position;
  for (int i = 0; i < kTexcoords; ++i) out_texcoord[i] = in_texcoord[corner][i];
  for (int i = 0; i < kColors; ++i) out_color[i] = in_color[corner][i];
  EmitVertex();
}

void EmitOpposite(int a, int b, int c) {
  gl_PrimitiveID = gl_PrimitiveIDIn;
  gl_Position = gl_in[b].gl_Position + gl_in[c].gl_Position - gl_in[a].gl_Position;
  for (int i = 0; i < kTexcoords; ++i) {
    out_texcoord[i] = in_texcoord[b][i] + in_texcoord[c][i] - in_texcoord[a][i];
  }
  for (int i = 0; i < kColors; ++i) out_color[i] = in_color[b][i] + in_color[c][i] - in_color[a][i];
  EmitVertex();
}

void main() {
  for (int i = 0; i < 3; ++i) {
    if (!IsDrawable(gl_in[i].gl_Position)) return;
  }
  int a = RightAngleCorner();
  int b = (a + 1) % 3;
  int c = (a + 2) % 3;
  EmitCorner(a);
  EmitCorner(b);
  EmitCorner(c);
  EmitOpposite(a, b, c);
  EndPrimitive();
}
