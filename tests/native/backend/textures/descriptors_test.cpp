/*
 * Checks how descriptors are handed out, how a fetch constant turns into a sampler description,
 * and how samplers are shared. The allocator and the cache are each driven until they are full, to
 * show which index they fall back on and what still works afterwards. The sampler tests build
 * fetch words bit by bit through Describe, and words left out are zero.
 */
#include <gmock/gmock.h>

#include "native/backend/frame/descriptor_allocator.h"
#include "native/backend/textures/sampler_cache.h"
#include "tests/support/gpu.h"
#include "tests/support/log_lines.h"

namespace sarn::native {
namespace {

// Sets the magnifying, minifying and mip filter fields to 1, which is linear; zero is point.
constexpr uint32_t kLinearEverywhere = 1 << 19 | 1 << 21 | 1 << 23;

rhi::RenderSamplerDesc Describe(std::array<uint32_t, 6> words, SamplerSettings settings = {}) {
  return DescribeSampler(TextureFetch::FromWords(words), settings);
}

TEST(DescriptorAllocator, NeverHandsOutANullTextureUntilTheArrayIsFull) {
  const test::LogLines log;
  DescriptorAllocator allocator([] { return 77; });
  for (uint32_t expected = 4; expected < 32768; ++expected) {
    ASSERT_EQ(allocator.AllocDescriptor(), expected);
  }
  // Index 3 is the fallback when nothing is left. All 20 calls get it, but only the first eight
  // are logged.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(allocator.AllocDescriptor(), 3u);
  EXPECT_EQ(log.Containing("descriptor heap full (77 cached textures)").size(), 8u);

  // Indices 3 and 0 are below the first one handed out, 4, and are dropped: two of the four become
  // available.
  allocator.Free(std::array{900u, 3u, 0u, 17u});
  EXPECT_EQ(allocator.Available(), 2u);
  EXPECT_EQ(allocator.AllocDescriptor(), 17u);
  EXPECT_EQ(allocator.AllocDescriptor(), 900u);
}

TEST(DescribeSampler, AddressModesBorderAndBias) {
  using enum rhi::RenderTextureAddressMode;
  // Word 0 holds three address modes of three bits each. The bias in word 4 is a signed 10-bit
  // number in steps of 1/32: 1024 - 48 stands for -48, which is -1.5.
  const auto desc = Describe({1 << 10 | 3 << 13 | 7 << 16, 0, 0, 0, (1024 - 48) << 12, 1});
  EXPECT_EQ(std::tuple(desc.addressU, desc.addressV, desc.addressW),
            std::tuple(MIRROR, MIRROR_ONCE, BORDER));
  EXPECT_EQ(desc.borderColor, rhi::RenderBorderColor::OPAQUE_WHITE);
  EXPECT_EQ(desc.mipLODBias, -1.5f);
}

TEST(DescribeSampler, FiltersAndAnisotropy) {
  struct Case {
    uint32_t format, word3;
    SamplerSettings settings;
    bool min_linear, mag_linear, mip_linear;
    uint32_t anisotropy;
  };
  // A ratio field of n asks for 2 to the power n - 1, so 4 gives 8; 7 would give 64 and is held at
  // 16. A field above zero also makes the filters linear. point_float32 leaves format 6 alone, but
  // for format 36 it overrides both the filters and the ratio.
  const Case kCases[] = {
      {6, 1 << 19, {}, false, true, false, 1},
      {6, 1 << 21 | 2 << 23, {}, true, false, false, 1},
      {6, 1 << 25, {}, true, true, true, 1},
      {6, 4 << 25, {}, true, true, true, 8},
      {6, 7 << 25, {}, true, true, true, 16},
      {6, 5 << 25, {.max_anisotropy = 4}, true, true, true, 4},
      {6, 5 << 25, {.max_anisotropy = -1}, true, true, true, 1},
      {6, kLinearEverywhere, {.point_float32 = true}, true, true, true, 1},
      {36, kLinearEverywhere, {}, true, true, true, 1},
      {36, kLinearEverywhere | 5 << 25, {.point_float32 = true}, false, false, false, 1},
  };
  for (const Case& test : kCases) {
    const auto desc = Describe({0, test.format, 0, test.word3}, test.settings);
    EXPECT_EQ(std::tuple(desc.minFilter == rhi::RenderFilter::LINEAR,
                         desc.magFilter == rhi::RenderFilter::LINEAR,
                         desc.mipmapMode == rhi::RenderMipmapMode::LINEAR, desc.maxAnisotropy,
                         desc.anisotropyEnabled),
              std::tuple(test.min_linear, test.mag_linear, test.mip_linear, test.anisotropy,
                         test.anisotropy > 1))
        << "case " << &test - kCases;
  }
}

TEST(DescribeSampler, LodRange) {
  const auto range = [](uint32_t mip_filter, uint32_t lowest, uint32_t highest, int32_t skipped) {
    const auto desc = Describe({0, 0, 0, mip_filter << 23, lowest << 2 | highest << 6},
                               {.skipped_mips = skipped});
    return std::pair(desc.minLOD, desc.maxLOD);
  };
  EXPECT_EQ(range(1, 1, 6, 0), std::pair(1.f, 6.f));
  EXPECT_EQ(range(1, 1, 6, 2), std::pair(3.f, 6.f));
  // 1 + 5 skipped levels would pass the highest, so both ends become 2.
  EXPECT_EQ(range(1, 1, 2, 5), std::pair(2.f, 2.f));
  // A negative skip counts as none, and a highest level below the lowest is raised to it.
  EXPECT_EQ(range(1, 4, 2, -3), std::pair(4.f, 4.f));
  // Mip filter 2 stays on the lowest level: the skip is ignored and the range is a quarter of a
  // level wide.
  EXPECT_EQ(range(2, 1, 6, 2), std::pair(1.f, 1.25f));
}

TEST(SamplerCache, ReusesEqualSamplersAndFallsBackToTheDefaultWhenFull) {
  test::Gpu gpu;
  const std::unique_ptr<DeviceObjects> objects = DeviceObjects::Create(gpu.device());
  SamplerCache samplers(*objects);
  // A different maxLOD makes a different sampler, so each new value takes a new index.
  const auto with_lod = [&](uint32_t lod) { return samplers.Sampler({.maxLOD = float(lod)}); };
  for (uint32_t index = 1; index < 1024; ++index) ASSERT_EQ(with_lod(index), index);
  EXPECT_EQ(with_lod(1024), kDefaultSampler);
  // Being full affects new samplers only; one made earlier is still found.
  EXPECT_EQ(with_lod(500), 500u);
}

}  // namespace
}  // namespace sarn::native
