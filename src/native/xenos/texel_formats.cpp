/*
 * Maps guest texture formats to host ones and rewrites the texels of packed formats. HostFormatOf
 * picks the host format together with a conversion, and ConvertRow applies that conversion to a
 * run of texels. Swizzle is separate from both: it turns the fetch constant's selectors into a
 * view mapping, with the guest format's channel count as a limit. Nothing here keeps state between
 * calls.
 */
#include "native/xenos/texel_formats.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace sarn::native {
namespace {

using Rgba8 = std::array<uint8_t, 4>;
using Rgba16 = std::array<uint16_t, 4>;

// The field at the full range of `Channel`, rounded down.
template <typename Channel, uint32_t kFirst, uint32_t kCount>
Channel Widen(uint32_t packed) {
  constexpr uint32_t kChannelMax = static_cast<Channel>(~0u);
  // The largest field gives exactly the full range, as 31 * 255 / 31 = 255, while 16 gives 4080 /
  // 31 = 131. The largest product, 1023 * 65535, still fits in 32 bits.
  return static_cast<Channel>(Bits<kFirst, kCount>(packed) * kChannelMax / ((1u << kCount) - 1));
}

// The lowest field becomes the first channel, as in the converters below. The format has no alpha
// bits, so the texel is made opaque.
Rgba8 From565(uint16_t texel) {
  return {Widen<uint8_t, 0, 5>(texel), Widen<uint8_t, 5, 6>(texel), Widen<uint8_t, 11, 5>(texel),
          255};
}

// The single alpha bit widens to 0 or 255.
Rgba8 From1555(uint16_t texel) {
  return {Widen<uint8_t, 0, 5>(texel), Widen<uint8_t, 5, 5>(texel), Widen<uint8_t, 10, 5>(texel),
          Widen<uint8_t, 15, 1>(texel)};
}

Rgba8 From4444(uint16_t texel) {
  return {Widen<uint8_t, 0, 4>(texel), Widen<uint8_t, 4, 4>(texel), Widen<uint8_t, 8, 4>(texel),
          Widen<uint8_t, 12, 4>(texel)};
}

// Sixteen bits a channel, because eight would lose two of the ten.
Rgba16 From2101010(uint32_t texel) {
  return {Widen<uint16_t, 0, 10>(texel), Widen<uint16_t, 10, 10>(texel),
          Widen<uint16_t, 20, 10>(texel), Widen<uint16_t, 30, 2>(texel)};
}

// Writes two bytes for each one read, as the converters turn 2 bytes into 4 or 4 into 8. The
// buffers must not overlap: in place, a written texel would cover source that is yet to be read.
// Copying with memcpy lets rows start at any address.
template <typename Packed, auto kConvert>
void ConvertEach(const uint8_t* source, uint8_t* destination, uint32_t count) {
  for (size_t i = 0; i < count; ++i) {
    Packed packed;
    std::memcpy(&packed, source + i * sizeof packed, sizeof packed);
    const auto texel = kConvert(packed);
    std::memcpy(destination + i * sizeof texel, &texel, sizeof texel);
  }
}

uint32_t ChannelCount(GuestFormat format) {
  using enum GuestFormat;
  switch (format) {
    case k_1_REVERSE:
    case k_1:
    case k_8:
    case k_8_A:
    case k_8_B:
    case k_24_8:
    case k_24_8_FLOAT:
    case k_16:
    case k_16_EXPAND:
    case k_16_FLOAT:
    case k_32:
    case k_32_FLOAT:
    case k_32_AS_8:
    case k_DXT3A:
    case k_DXT5A:
      return 1;
    case k_8_8:
    case k_16_16_EDRAM:
    case k_16_16:
    case k_16_16_EXPAND:
    case k_16_16_FLOAT:
    case k_32_32:
    case k_32_32_FLOAT:
    case k_32_AS_8_8:
    case k_DXN:
    case k_CTX1:
      return 2;
    case k_5_6_5:
    case k_Cr_Y1_Cb_Y0_REP:
    case k_Y1_Cr_Y0_Cb_REP:
    case k_10_11_11:
    case k_11_11_10:
    case k_10_11_11_AS_16_16_16_16:
    case k_11_11_10_AS_16_16_16_16:
    case k_32_32_32_FLOAT:
      return 3;
    // Formats not named above count as four channels, which leaves their selectors as they are.
    default:
      return 4;
  }
}

}  // namespace

std::optional<HostFormat> HostFormatOf(GuestFormat format) {
  using enum GuestFormat;
  using enum rhi::RenderFormat;
  using enum TexelConversion;
  // The 16-bit EXPAND formats become half floats, and an _AS_16_16_16_16 format gets the same host
  // format and conversion as its plain counterpart.
  static constexpr std::pair<GuestFormat, HostFormat> kFormats[] = {
      {k_8, {R8_UNORM}},
      {k_1_5_5_5, {R8G8B8A8_UNORM, kFrom1555}},
      {k_5_6_5, {R8G8B8A8_UNORM, kFrom565}},
      {k_8_8_8_8, {R8G8B8A8_UNORM}},
      {k_2_10_10_10, {R16G16B16A16_UNORM, kFrom2101010}},
      {k_8_8, {R8G8_UNORM}},
      {k_4_4_4_4, {R8G8B8A8_UNORM, kFrom4444}},
      {k_DXT1, {BC1_UNORM}},
      {k_DXT2_3, {BC2_UNORM}},
      {k_DXT4_5, {BC3_UNORM}},
      {k_16, {R16_UNORM}},
      {k_16_16, {R16G16_UNORM}},
      {k_16_16_16_16, {R16G16B16A16_UNORM}},
      {k_16_EXPAND, {R16_FLOAT}},
      {k_16_16_EXPAND, {R16G16_FLOAT}},
      {k_16_16_16_16_EXPAND, {R16G16B16A16_FLOAT}},
      {k_16_FLOAT, {R16_FLOAT}},
      {k_16_16_FLOAT, {R16G16_FLOAT}},
      {k_16_16_16_16_FLOAT, {R16G16B16A16_FLOAT}},
      {k_32_FLOAT, {R32_FLOAT}},
      {k_32_32_FLOAT, {R32G32_FLOAT}},
      {k_32_32_32_32_FLOAT, {R32G32B32A32_FLOAT}},
      {k_DXN, {BC5_UNORM}},
      {k_8_8_8_8_AS_16_16_16_16, {R8G8B8A8_UNORM}},
      {k_DXT1_AS_16_16_16_16, {BC1_UNORM}},
      {k_DXT2_3_AS_16_16_16_16, {BC2_UNORM}},
      {k_DXT4_5_AS_16_16_16_16, {BC3_UNORM}},
      {k_2_10_10_10_AS_16_16_16_16, {R16G16B16A16_UNORM, kFrom2101010}},
      {k_DXT5A, {BC4_UNORM}},
      {k_8_8_8_8_GAMMA_EDRAM, {R8G8B8A8_UNORM}},
  };
  for (const auto& [guest, host] : kFormats) {
    if (guest == format) return host;
  }
  return std::nullopt;
}

void ConvertRow(TexelConversion conversion, const uint8_t* source, uint8_t* destination,
                uint32_t count) {
  switch (conversion) {
    case TexelConversion::kCopy:
      // The destination stays unwritten, so the caller has to take such a row from the source.
      return;
    case TexelConversion::kFrom565:
      return ConvertEach<uint16_t, From565>(source, destination, count);
    case TexelConversion::kFrom1555:
      return ConvertEach<uint16_t, From1555>(source, destination, count);
    case TexelConversion::kFrom4444:
      return ConvertEach<uint16_t, From4444>(source, destination, count);
    case TexelConversion::kFrom2101010:
      return ConvertEach<uint32_t, From2101010>(source, destination, count);
  }
}

rhi::RenderComponentMapping Swizzle(const TextureFetch& fetch) {
  using enum rhi::RenderSwizzle;
  static constexpr rhi::RenderSwizzle kSources[] = {R, G, B, A, ZERO, ONE, ONE, ONE};
  const uint32_t last_channel = ChannelCount(fetch.Format()) - 1;
  const auto source = [&](uint32_t component) {
    const uint32_t selector = fetch.Selector(component);
    // Channel selectors are limited to the last channel; 4 gives zero and 5 to 7 give one. With
    // the three channels of k_5_6_5, selector 3 reads B; with the one of k_8, selectors 0 to 3
    // read R.
    return kSources[selector < 4 ? std::min(selector, last_channel) : selector];
  };
  return {source(0), source(1), source(2), source(3)};
}

}  // namespace sarn::native
