// Writes every attachment; the pipeline's write masks choose the one that is cleared.
#version 460

layout(push_constant) uniform Push {
  vec4 Color;
};

layout(location = 0) out vec4 colors[4];

void main() {
  colors = vec4[](Color, Color, Color, Color);
}
