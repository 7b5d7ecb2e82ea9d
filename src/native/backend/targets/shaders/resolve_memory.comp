// Writes a resolved texture to a buffer as the console's GPU would have written it to memory.
#version 460
#extension GL_EXT_buffer_reference : require
#extension GL_EXT_buffer_reference_uvec2 : require
#extension GL_EXT_nonuniform_qualifier : require
#extension GL_EXT_samplerless_texture_functions : require

layout(local_size_x = 8, local_size_y = 8) in;

layout(set = 0, binding = 0) uniform texture2D g_Textures[];

layout(buffer_reference, buffer_reference_align = 4) writeonly buffer Words {
  uint words[];
};

layout(push_constant) uniform MemoryPush {
  uint TextureIndex;
  uint Width;
  uint Height;
  uint PitchBlocks;
  uvec2 Address;  // Two halves: phones need not have 64-bit integers.
  uint BppLog2;
  uint Mode;  // Bits 0-7 the kind of texel, 8-9 the endian mode, 16 linear.
  float Scale;
};

const uint kKindHalf4 = 0u;
const uint kKindUnorm4 = 1u;
const uint kKindFloat = 2u;

uint TiledOffset(uint x, uint y, uint pitch) {
  const uint macro = ((x >> 5) + (y >> 5) * (pitch >> 5)) << (BppLog2 + 7u);
  const uint micro = ((x & 7u) + ((y & 14u) << 2)) << BppLog2;
  const uint t = macro + ((micro & ~15u) << 1) + (micro & 15u) + ((y & 1u) << 4);
  return ((t & ~511u) << 3) + ((y & 16u) << 7) + ((t & 448u) << 2) +
         (((((y & 8u) >> 2) + (x >> 3)) & 3u) << 6) + (t & 63u);
}

uint Swapped(uint word) {
  const uint endian = (Mode >> 8) & 3u;
  if (endian == 1u || endian == 2u) word = (word & 0xFF00FFu) << 8 | (word >> 8) & 0xFF00FFu;
  if (endian == 2u || endian == 3u) word = (word << 16) | (word >> 16);
  return word;
}

uint FirstWord(vec4 texel, uint kind) {
  if (kind == kKindFloat) return floatBitsToUint(texel.r);
  if (kind != kKindUnorm4) return packHalf2x16(texel.rg);
  const uvec4 bytes = uvec4(roundEven(clamp(texel, 0.0, 1.0) * 255.0));
  return bytes.r | bytes.g << 8 | bytes.b << 16 | bytes.a << 24;
}

void main() {
  const uvec2 id = gl_GlobalInvocationID.xy;
  if (id.x >= Width || id.y >= Height) return;

  const ivec2 source = Scale == 1.0 ? ivec2(id) : ivec2((vec2(id) + 0.5) * Scale);
  const ivec2 last = textureSize(g_Textures[TextureIndex], 0) - 1;
  const vec4 texel = texelFetch(g_Textures[TextureIndex], min(source, last), 0);

  const uint pitch = (PitchBlocks + 31u) & ~31u;
  const bool linear = (Mode & 0x10000u) != 0u;
  const uint offset = linear ? (id.y * pitch + id.x) << BppLog2 : TiledOffset(id.x, id.y, pitch);
  const uint index = offset / 4u;

  const uint kind = Mode & 255u;
  Words memory = Words(Address);
  memory.words[index] = Swapped(FirstWord(texel, kind));
  if (kind == kKindHalf4) memory.words[index + 1u] = Swapped(packHalf2x16(texel.ba));
}
