#include "native/xenos/vertex_formats.h"

#include <algorithm>
#include <array>

namespace sarn::native::vertex_layout {
namespace {

using enum Conversion;
using enum rhi::RenderFormat;

struct GuestType {
  uint32_t code;
  TypeInfo info;
};

constexpr GuestType kGuestTypes[] = {
    {0x1A23A6, {kSwapWords, 16, 16, R32G32B32A32_FLOAT}},
    {0x2A23B9, {kSwapWords, 12, 12, R32G32B32_FLOAT}},
    {0x2C23A5, {kSwapWords, 8, 8, R32G32_FLOAT}},
    {0x2C83A4, {kSwapWords, 4, 4, R32_FLOAT}},
    {0x2C82A1, {kWordToFloat, 4, 4, R32_FLOAT}},
    {0x1A2360, {kSwapHalves, 8, 8, R16G16B16A16_FLOAT}},
    {0x2C235F, {kSwapHalves, 4, 4, R16G16_FLOAT}},
    {0x1A205A, {kSwapHalves, 8, 8, R16G16B16A16_UNORM}},
    {0x1A215A, {kSwapHalves, 8, 8, R16G16B16A16_SNORM}},
    {0x2C2059, {kSwapHalves, 4, 4, R16G16_UNORM}},
    {0x2C2159, {kSwapHalves, 4, 4, R16G16_SNORM}},
    {0x1A235A, {kShortsToFloats, 8, 16, R32G32B32A32_FLOAT}},
    {0x2C2359, {kShortsToFloats, 4, 8, R32G32_FLOAT}},
    {0x1A2286, {kBytesToFloats, 4, 16, R32G32B32A32_FLOAT}},
    {0x182886, {kSwapWords, 4, 4, B8G8R8A8_UNORM}},
    {0x1A2086, {kSwapWords, 4, 4, R8G8B8A8_UNORM}},
    {0x2A2287, {kPackedUnsigned, 4, 8, R16G16B16A16_UNORM}},
    {0x2A2187, {kPackedSigned, 4, 8, R16G16B16A16_SNORM}},
    {0x1A2187, {kPackedSigned, 4, 8, R16G16B16A16_SNORM}},
    // These are read like their nearest relative above, whatever their sign and layout bits say.
    {0x1A2386, {kBytesToFloats, 4, 16, R32G32B32A32_FLOAT}},
    {0x1A2186, {kSwapWords, 4, 4, R8G8B8A8_UNORM}},
    {0x2A2190, {kPackedSigned, 4, 8, R16G16B16A16_SNORM}},
    {0x2A2390, {kPackedSigned, 4, 8, R16G16B16A16_SNORM}},
};

struct Usage {
  const char* name;
  uint8_t indices;
  std::array<uint8_t, 16> locations;
};

constexpr Usage kUsages[] = {
    {"POSITION", 4, {0, 16, 17, 18}},
    {"BLENDWEIGHT", 2, {15, 30}},
    {"BLENDINDICES", 2, {14, 29}},
    {"NORMAL", 2, {1, 27}},
    {"PSIZE", 1, {31}},
    {"TEXCOORD", 16, {4, 5, 6, 7, 8, 9, 10, 11, 19, 20, 21, 22, 23, 24, 25, 26}},
    {"TANGENT", 2, {2, 28}},
    {"BINORMAL", 1, {3}},
    {"TEXCOORD", 0, {}},
    {"TEXCOORD", 0, {}},
    {"COLOR", 2, {12, 13}},
};

}  // namespace

std::optional<TypeInfo> Lookup(uint32_t guest_type) {
  const auto* found = std::ranges::find(kGuestTypes, guest_type, &GuestType::code);
  if (found == std::end(kGuestTypes)) return std::nullopt;
  return found->info;
}

std::optional<uint32_t> InputLocation(uint32_t usage, uint32_t usage_index) {
  if (usage >= std::size(kUsages) || usage_index >= kUsages[usage].indices) return std::nullopt;
  return kUsages[usage].locations[usage_index];
}

const char* SemanticName(uint32_t usage) {
  return usage < std::size(kUsages) ? kUsages[usage].name : "TEXCOORD";
}

}  // namespace sarn::native::vertex_layout
