/*
 * Checks, mostly with tables of made-up properties, the functions that pick an adapter, queues,
 * extensions, swap chain sizes and barrier stages, and two unit conversions. They take plain
 * values and return their choice, so no Vulkan device is needed and odd hardware can be described
 * in a line.
 */
#include "render_interface/vulkan/choices.h"

#include <cstring>

#include "render_interface/vulkan/translate.h"
#include "tests/render_interface/rhi_fixture.h"

namespace rhi {
namespace {

using testing::ElementsAre;
using testing::StrEq;

TEST(RhiChoices, Adapter) {
  // The order follows the values of VkPhysicalDeviceType, with kFuture one past the last. The
  // first discrete adapter beats integrated, then virtual. A full name match overrides that and
  // even admits kOther, but not an unknown type; "0" is no full match.
  enum { kOther, kIntegrated, kDiscrete, kVirtual, kCpu, kFuture };
  const struct {
    std::vector<int> types;  // Named "GPU 0", "GPU 1" and so on.
    const char* preferred;
    std::optional<size_t> expected;
  } cases[] = {{{kCpu, kVirtual, kIntegrated, kDiscrete, kDiscrete}, "", 3},
               {{kCpu, kVirtual, kIntegrated}, "", 2},
               {{kCpu, kVirtual}, "", 1},
               {{kDiscrete, kCpu}, "GPU 1", 1},
               {{kCpu, kDiscrete}, "GPU 0", 0},
               {{kCpu, kDiscrete}, "0", 1},
               {{kOther}, "", std::nullopt},
               {{kOther}, "GPU 0", 0},
               {{kFuture}, "GPU 0", std::nullopt}};
  for (const auto& [types, preferred, expected] : cases) {
    std::vector<VkPhysicalDeviceProperties> adapters(types.size());
    for (size_t i = 0; i < types.size(); ++i) {
      adapters[i].deviceType = static_cast<VkPhysicalDeviceType>(types[i]);
      std::strcpy(adapters[i].deviceName, ("GPU " + std::to_string(i)).c_str());
    }
    EXPECT_EQ(ChooseAdapter(adapters, preferred), expected) << testing::PrintToString(types);
  }
}

TEST(RhiChoices, QueueFamilies) {
  constexpr VkQueueFlags kAll = 7, kCompute = 6, kCopy = 4;
  // The results are the families for graphics, compute and copy. Families not yet taken are
  // preferred, as in {0, 1, 2}, and among equals the one with more queues, as in {1, 1, 1}. With
  // no graphics family at all, everything falls back to 0.
  const std::pair<std::vector<VkQueueFamilyProperties>, std::array<uint32_t, 3>> cases[] = {
      {{{kAll, 16}}, {0, 0, 0}},
      {{{kAll, 1}, {kCompute, 1}}, {0, 1, 1}},
      {{{kCopy, 2}, {kCompute, 8}, {kAll, 16}}, {2, 1, 0}},
      {{{kAll, 1}, {kAll, 1}, {kAll, 1}}, {0, 1, 2}},
      {{{kAll, 1}, {kAll, 4}}, {1, 1, 1}},
      {{{kCopy, 1}}, {0, 0, 0}}};
  for (const auto& [families, expected] : cases) EXPECT_EQ(ChooseQueueFamilies(families), expected);
}

TEST(RhiChoices, Queue) {
  // Each queue is a family and its load. The result indexes the whole list, not the family, and
  // the first of equally loaded queues wins.
  const struct {
    std::vector<QueueLoad> queues;
    uint32_t family;
    size_t expected;
  } cases[] = {{{{0, 1}}, 0, 0},
               {{{0, 0}, {1, 1}, {1, 0}}, 1, 2},
               {{{0, 0}, {1, 1}, {1, 1}}, 1, 1},
               {{{1, 0}, {0, 2}, {0, 1}}, 0, 2},
               {{{0, 3}, {0, 3}, {1, 0}}, 0, 0}};
  for (const auto& [queues, family, expected] : cases) {
    EXPECT_EQ(ChooseQueue(queues, family), expected) << "family " << family;
  }
}

TEST(RhiChoices, Extensions) {
  const VkExtensionProperties available[] = {{"b"}, {"a"}, {"d"}};
  const char* const a[] = {"a"};
  const char* const b_and_c[] = {"b", "c"};
  // The result lists required names before optional ones, whatever the order in available, and
  // drops the missing c.
  EXPECT_THAT(ChooseExtensions(available, a, b_and_c, "device").value(),
              ElementsAre(StrEq("a"), StrEq("b")));
  EXPECT_EQ(StderrOf([&] { EXPECT_FALSE(ChooseExtensions(available, b_and_c, a, "device")); }),
            "Missing required extension: c.\n"
            "Unable to create device. Required extensions are missing.\n");
}

TEST(RhiChoices, SwapChainImages) {
  EXPECT_EQ(ChooseImageCount(5, {2, 3}), 3);
  EXPECT_EQ(ChooseImageCount(5, {2, 8}), 5);
  // A maximum of 0 sets no limit.
  EXPECT_EQ(ChooseImageCount(5, {3, 0}), 5);
  EXPECT_EQ(ChooseImageCount(2, {3, 0}), 3);
  // The height's bounds cross, 20 to 10, and the minimum has to win; std::clamp would be undefined
  // for such bounds.
  const VkExtent2D extent =
      ChooseImageExtent({900, 5}, {.minImageExtent = {1, 20}, .maxImageExtent = {800, 10}});
  EXPECT_EQ(std::pair(extent.width, extent.height), std::pair(800u, 20u));
}

TEST(RhiChoices, BarrierStages) {
  using Stages = RenderBarrierStages;
  // Vulkan's stage masks may not be empty, so no stage before gives 0x1 and none after gives
  // 0x2000. Geometry adds 0x40. When exact is false, graphics and copy work also gains 0x1 as a
  // source and 0x2000 as a destination.
  const struct {
    uint32_t before, after;
    bool geometry, exact;
    VkFlags source, destination;
  } cases[] = {{0, Stages::GRAPHICS, false, true, 0x1, 0x78E},
               {0, Stages::GRAPHICS, false, false, 0x1, 0x278E},
               {Stages::GRAPHICS, Stages::COPY, true, true, 0x7CE, 0x5000},
               {Stages::GRAPHICS, Stages::COPY, false, false, 0x78F, 0x7000},
               {Stages::PIXEL | Stages::COMPUTE, 0, true, true, 0xF80, 0x2000}};
  for (const auto& it : cases) {
    const StageMasks masks = BarrierStageMasks(it.before, it.after, it.geometry, it.exact);
    EXPECT_EQ(std::pair(masks.source, masks.destination), std::pair(it.source, it.destination));
  }
}

TEST(RhiChoices, TicksAndSampleLocations) {
  EXPECT_EQ(TicksToNanoseconds(UINT64_MAX - 1, 1), UINT64_MAX - 1);
  EXPECT_EQ(TicksToNanoseconds(1000, 52.08f), 52080);
  // A double holds 53 bits, so converting by way of one would lose the final 1 of 2^56 + 1. The
  // product still fits 64 bits.
  EXPECT_EQ(TicksToNanoseconds((1ull << 56) + 1, 40), (40ull << 56) + 40);
  // Sixteenths from the pixel's centre become fractions from its corner: (-8 + 8) / 16 = 0 and (7
  // + 8) / 16 = 0.9375.
  const VkSampleLocationEXT corner = SampleLocation({-8, 7}, 0, 0.9375f);
  EXPECT_EQ(std::pair(corner.x, corner.y), std::pair(0.0f, 0.9375f));
}

}  // namespace
}  // namespace rhi
