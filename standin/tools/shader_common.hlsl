// Shipped as shader_common.h: the translator puts it at the top of every shader.
// The phone builds patch the two-float loads and the 64-bit shift, and rewrite every load whose
// offset is a plain number, so those forms must stay as they are.

struct PushConstants {
  uint64_t VertexShaderConstants;
  uint64_t PixelShaderConstants;
  uint64_t SharedConstants;
};
[[vk::push_constant]] ConstantBuffer<PushConstants> g_PushConstants;

[[vk::constant_id(0)]] const uint g_PipelineFlags = 0;
[[vk::constant_id(1)]] const float g_PixelScaleInverse = 1.0;
static const uint kAlphaTestFlag = 0x2;
static const uint kScaledTargetFlag = 0x100;

[[vk::binding(0, 0)]] Texture2D<float4> g_Textures2D[];
[[vk::binding(0, 1)]] Texture3D<float4> g_Textures3D[];
[[vk::binding(0, 2)]] TextureCube<float4> g_TexturesCube[];
[[vk::binding(0, 3)]] SamplerState g_Samplers[];

#define g_Booleans vk::RawBufferLoad<uint>(g_PushConstants.SharedConstants + 512)
#define g_HalfPixelOffset vk::RawBufferLoad<float2>(g_PushConstants.SharedConstants + 520)
#define g_AlphaReference vk::RawBufferLoad<float>(g_PushConstants.SharedConstants + 528)
#define g_AlphaToCoverage vk::RawBufferLoad<uint>(g_PushConstants.SharedConstants + 532)
#define g_ScreenScale vk::RawBufferLoad<float2>(g_PushConstants.SharedConstants + 536)
#define g_ScreenOffset vk::RawBufferLoad<float2>(g_PushConstants.SharedConstants + 544)
#define g_AlphaFunction vk::RawBufferLoad<int>(g_PushConstants.SharedConstants + 552)
#define g_OutputScale(INDEX) vk::RawBufferLoad<float4>(g_PushConstants.SharedConstants + 560 + (INDEX) * 16)
#define g_VertexFetchEntry(INDEX) (g_PushConstants.SharedConstants + (768 + (INDEX) * 32))

// The translator defines the five values of each slot that a shader samples.
#define tfetch2D(SLOT, UV) (g_Textures2D[g_Texture2D_##SLOT].Sample(g_Samplers[g_Sampler_##SLOT], UV) * g_ExponentScale_##SLOT)
#define tfetch2DLod(SLOT, UV, LOD) (g_Textures2D[g_Texture2D_##SLOT].SampleLevel(g_Samplers[g_Sampler_##SLOT], UV, LOD) * g_ExponentScale_##SLOT)
#define tfetch3D(SLOT, UVW) (g_Textures3D[g_Texture3D_##SLOT].Sample(g_Samplers[g_Sampler_##SLOT], UVW) * g_ExponentScale_##SLOT)
#define tfetchCube(SLOT, DIRECTION) (g_TexturesCube[g_TextureCube_##SLOT].Sample(g_Samplers[g_Sampler_##SLOT], DIRECTION) * g_ExponentScale_##SLOT)

float4 toHostPosition(float4 position) {
  position.xy = position.xy * g_ScreenScale + (g_ScreenOffset + g_HalfPixelOffset) * position.w;
  return position;
}

float4 toGuestPixel(float4 position) {
  if ((g_PipelineFlags & kScaledTargetFlag) != 0) position.xy *= g_PixelScaleInverse;
  return position;
}

// Bits 0, 1 and 2 of the function accept less, equal and greater.
bool passesAlphaTest(float alpha) {
  if ((g_PipelineFlags & kAlphaTestFlag) == 0) return true;
  float reference = g_AlphaReference;
  int outcome = alpha < reference ? 1 : alpha == reference ? 2 : 4;
  return (g_AlphaFunction & outcome) != 0;
}

bool coversPixel(float alpha, float2 pixel) {
  uint word = g_AlphaToCoverage;
  if ((word & 0x100) == 0) return true;
  uint2 place = uint2(pixel) & 1;
  uint offset = (word >> (2 * place.x + 4 * place.y)) & 3;
  return alpha >= 1.0 - 0.25 * offset;
}

uint loadGuestWord(uint64_t address, uint endian) {
  uint word = vk::RawBufferLoad<uint>(address);
  if (endian == 1 || endian == 2) word = ((word & 0x00FF00FF) << 8) | ((word >> 8) & 0x00FF00FF);
  if (endian >= 2) word = (word << 16) | (word >> 16);
  return word;
}

float2 unpackHalves(uint word) { return float2(f16tof32(word >> 16), f16tof32(word & 0xFFFF)); }

float4 unpackBytes(uint word) {
  return float4(uint4(word, word >> 8, word >> 16, word >> 24) & 0xFF) / 255.0;
}

float4 fetchElement(uint semantic, uint index) {
  uint64_t entry = g_VertexFetchEntry(semantic);
  uint64_t address = vk::RawBufferLoad<uint64_t>(entry);
  if (address == 0) return 0.0;
  uint endian = uint(address) & 3;
  uint stride = vk::RawBufferLoad<uint>(entry + 8);
  uint offset = vk::RawBufferLoad<uint>(entry + 12);
  uint type = vk::RawBufferLoad<uint>(entry + 16);
  address = address - endian + (index * stride + offset) * 4;

  if (type == 0x1A2086) return unpackBytes(loadGuestWord(address, endian));
  if (type == 0x182886) return unpackBytes(loadGuestWord(address, endian)).zyxw;
  if (type == 0x2C235F) return float4(unpackHalves(loadGuestWord(address, endian)), 0.0, 1.0);
  if (type == 0x1A2360) {
    return float4(unpackHalves(loadGuestWord(address, endian)),
                  unpackHalves(loadGuestWord(address + 4, endian)));
  }
  uint floats = type == 0x2C83A4 ? 1 : type == 0x2C23A5 ? 2 : type == 0x2A23B9 ? 3 : type == 0x1A23A6 ? 4 : 0;
  if (floats == 0) return 0.0;
  float4 value = float4(asfloat(loadGuestWord(address, endian)), 0.0, 0.0, 1.0);
  if (floats > 1) value.y = asfloat(loadGuestWord(address + 4, endian));
  if (floats > 2) value.z = asfloat(loadGuestWord(address + 8, endian));
  if (floats > 3) value.w = asfloat(loadGuestWord(address + 12, endian));
  return value;
}

// The semantic is a constant, so its bit is folded and no 64-bit shift reaches the module.
#define vfetchIndirect(semanticIndex, INDEX) fetchElement(firstbitlow(uint((1ull << semanticIndex))), uint(INDEX))
