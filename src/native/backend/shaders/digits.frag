#version 460
// Up to four seven-segment digits on a translucent box.

layout(push_constant) uniform PushConstants {
  uint Value;
  uint PixelSize;
  ivec2 Origin;
} g_Push;

layout(location = 0) out vec4 out_color;

const vec4 kBackground = vec4(0.0, 0.0, 0.0, 0.6);
const vec4 kLit = vec4(0.2, 1.0, 0.3, 1.0);
const float kMargin = 4.0;
const float kCellWidth = 18.0;
const uint kCellValues[4] = {1000, 100, 10, 1};
const uint kDigitSegments[10] = {63, 6, 91, 79, 102, 109, 125, 7, 127, 111};
// Left, top, right and bottom; clockwise from the top segment, then the middle one.
const vec4 kSegments[7] = {vec4(2, 0, 12, 3),   vec4(11, 2, 14, 12), vec4(11, 12, 14, 22),
                           vec4(2, 21, 12, 24), vec4(0, 12, 3, 22),  vec4(0, 2, 3, 12),
                           vec4(2, 10.5, 12, 13.5)};

bool IsLit(vec2 position) {
  int cell = int(floor(position.x / kCellWidth));
  if (cell < 0 || cell > 3) return false;
  bool leading_zero = cell != 3 && g_Push.Value < kCellValues[cell];
  if (leading_zero) return false;

  uint segments = kDigitSegments[g_Push.Value / kCellValues[cell] % 10];
  vec2 p = vec2(position.x - kCellWidth * float(cell), position.y);
  for (int i = 0; i < 7; ++i) {
    bool inside = all(greaterThanEqual(p, kSegments[i].xy)) && all(lessThan(p, kSegments[i].zw));
    if (inside && (segments >> i & 1) != 0) return true;
  }
  return false;
}

void main() {
  vec2 position = (gl_FragCoord.xy - vec2(g_Push.Origin)) / float(max(g_Push.PixelSize, 1));
  out_color = IsLit(position - kMargin) ? kLit : kBackground;
}
