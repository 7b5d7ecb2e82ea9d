// The six-word constant by which the GPU names a texture and the way to sample it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "native/xenos/texture_layout.h"
#include "support/bytes.h"

namespace sarn::native {

using GuestFormat = quor::graphics::xenos::TextureFormat;
using GuestEndian = quor::graphics::xenos::Endian;
using GuestDimension = quor::graphics::xenos::DataDimension;
enum class GuestFilter : uint32_t { kPoint, kLinear, kBaseMap, kKeep };

// Adds the sampling fields to those of the texture's layout.
struct TextureFetch : quor::graphics::xenos::gpu_texture_fetch_t {
  static constexpr uint32_t kWords = 6;

  static TextureFetch FromWords(std::span<const uint32_t, kWords> host_order) {
    TextureFetch fetch{};
    std::ranges::copy(host_order, fetch.dword);
    return fetch;
  }
  // From 24 bytes as they lie in guest memory.
  static TextureFetch FromGuestBytes(const uint8_t* bytes) {
    TextureFetch fetch{};
    for (uint32_t i = 0; i < kWords; ++i) fetch.dword[i] = LoadBig<uint32_t>(bytes + 4 * i);
    return fetch;
  }

  // Whether 24 bytes as they lie in guest memory are a texture's, before the rest is decoded.
  static bool HoldsTexture(const uint8_t* bytes) {
    gpu_texture_fetch_t first{};
    first.dword[0] = LoadBig<uint32_t>(bytes);
    return first.IsTexture();
  }

  bool operator==(const TextureFetch& other) const {
    return std::ranges::equal(dword, other.dword);
  }

  // Two bits for each channel: unsigned, signed, biased or gamma.
  uint32_t Signs() const { return Bits<2, 8>(dword[0]); }
  uint32_t AddressModeU() const { return Bits<10, 3>(dword[0]); }
  uint32_t AddressModeV() const { return Bits<13, 3>(dword[0]); }
  uint32_t AddressModeW() const { return Bits<16, 3>(dword[0]); }

  // The size of a 2D or cube texture.
  uint32_t Width() const { return Bits<0, 13>(dword[2]) + 1; }
  uint32_t Height() const { return Bits<13, 13>(dword[2]) + 1; }

  // For red, green, blue and alpha (0 to 3): 0 to 3 a channel, 4 zero, 5 and up one.
  uint32_t Selector(uint32_t component) const { return Bits<1, 3>(dword[3] >> (3 * component)); }
  // Fetched values are multiplied by two to this power.
  int32_t ExponentAdjust() const { return SignedBits<13, 6>(dword[3]); }
  GuestFilter MagFilter() const { return GuestFilter{Bits<19, 2>(dword[3])}; }
  GuestFilter MinFilter() const { return GuestFilter{Bits<21, 2>(dword[3])}; }
  GuestFilter MipFilter() const { return GuestFilter{Bits<23, 2>(dword[3])}; }
  // 0 off; 1 to 5 ask for 1, 2, 4, 8 and 16 samples.
  uint32_t AnisotropyCode() const { return Bits<25, 3>(dword[3]); }

  int32_t LodBiasSteps() const { return SignedBits<12, 10>(dword[4]); }
  float LodBias() const { return static_cast<float>(LodBiasSteps()) / 32; }

  uint32_t BorderColor() const { return Bits<0, 2>(dword[5]); }
  bool HasWhiteBorder() const { return BorderColor() == 1; }

  bool IsDepthFormat() const {
    return Format() == GuestFormat::k_24_8 || Format() == GuestFormat::k_24_8_FLOAT;
  }
};

// The guest address of level 0; 0 when the constant is not a texture's.
inline uint32_t FetchBaseAddress(const TextureFetch& fetch) {
  return fetch.IsTexture() ? fetch.BaseAddress() : 0;
}

}  // namespace sarn::native
