// What every colour resolve does to a texel, so that all ways of resolving give the same bytes.

const uint kModeFloat10 = 1u;

// The console's 7e3 float: seven bits of mantissa, three of exponent, rounded half to even.
uint Float10Code(float value) {
  if (!(value > 0.0)) return 0u;
  if (value >= 31.875) return 1023u;
  uint bits = floatBitsToUint(value);
  if (value < 0.25) {
    bits = ((bits & 0x7FFFFFu) | 0x800000u) >> min(125u - (bits >> 23), 24u);
  } else {
    bits += 0xC2000000u;
  }
  return ((bits + 0x7FFFu + ((bits >> 16) & 1u)) >> 16) & 1023u;
}

vec4 ResolvedTexel(vec4 texel, float scale, uint mode) {
  texel *= scale;
  if (mode != kModeFloat10) return texel;
  const vec3 codes = vec3(Float10Code(texel.r), Float10Code(texel.g), Float10Code(texel.b));
  return vec4(codes / 1023.0, clamp(texel.a, 0.0, 1.0));
}
