/*
 * Picks an adapter, queue families, a queue, extensions and swapchain settings from property
 * records that the caller has already queried. The functions keep no state, so equal input gives
 * equal picks. ChooseQueueFamilies runs ChooseFamily three times, and each run sees the picks
 * before it, so that the kinds of queue spread over different families where equals allow it.
 */
#include "render_interface/vulkan/choices.h"

#include <algorithm>
#include <bit>
#include <cstdio>

namespace rhi {
namespace {

// A type that scores 0 cannot win in ChooseAdapter, which asks for more than 0; such an adapter
// can still be chosen by name.
int Score(VkPhysicalDeviceType type) {
  switch (type) {
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU:
      return 4;
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU:
      return 3;
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU:
      return 2;
    case VK_PHYSICAL_DEVICE_TYPE_CPU:
      return 1;
    default:
      return 0;
  }
}

// Fewer capability bits count as more specialised. With families of graphics, compute and transfer
// (3 bits), compute and transfer (2) and transfer alone (1), a copy queue gets the last. Between
// equal bit counts, more queues win, and so does a family not yet picked over one that is. Family
// 0 is the answer when none has all the needed bits.
uint32_t ChooseFamily(std::span<const VkQueueFamilyProperties> families, VkQueueFlags needed,
                      std::span<const uint32_t> earlier_picks) {
  const auto taken = [&](uint32_t family) { return std::ranges::count(earlier_picks, family) > 0; };
  const auto is_better = [&](uint32_t candidate, uint32_t pick) {
    const int candidate_bits = std::popcount(families[candidate].queueFlags);
    const int pick_bits = std::popcount(families[pick].queueFlags);
    if (candidate_bits != pick_bits) return candidate_bits < pick_bits;
    return families[candidate].queueCount > families[pick].queueCount ||
           (taken(pick) && !taken(candidate));
  };
  std::optional<uint32_t> pick;
  for (uint32_t family = 0; family < families.size(); ++family) {
    if ((families[family].queueFlags & needed) != needed) continue;
    if (!pick || is_better(family, *pick)) pick = family;
  }
  return pick.value_or(0);
}

}  // namespace

std::optional<size_t> ChooseAdapter(std::span<const VkPhysicalDeviceProperties> adapters,
                                    std::string_view preferred_name) {
  std::optional<size_t> best;
  int best_score = 0;
  for (size_t i = 0; i < adapters.size(); ++i) {
    // Comes before the name test, so an adapter of an unknown type is passed over even if its name
    // matches.
    if (!IsKnownAdapterType(adapters[i].deviceType)) continue;
    if (preferred_name == adapters[i].deviceName) return i;
    if (const int score = Score(adapters[i].deviceType); score > best_score) {
      best = i;
      best_score = score;
    }
  }
  return best;
}

std::array<uint32_t, 3> ChooseQueueFamilies(std::span<const VkQueueFamilyProperties> families) {
  constexpr VkQueueFlags kCopy = VK_QUEUE_TRANSFER_BIT;
  constexpr VkQueueFlags kCompute = kCopy | VK_QUEUE_COMPUTE_BIT;
  constexpr VkQueueFlags kNeeded[] = {kCompute | VK_QUEUE_GRAPHICS_BIT, kCompute, kCopy};
  std::array<uint32_t, 3> picks = {};
  for (size_t i = 0; i < picks.size(); ++i) {
    // The span holds the picks made so far, without the zeros of those still to come.
    picks[i] = ChooseFamily(families, kNeeded[i], std::span(picks).first(i));
  }
  return picks;
}

size_t ChooseQueue(std::span<const QueueLoad> queues, uint32_t family) {
  // False sorts before true, so queues of the family come first and the user count decides among
  // them. For family 1, the queues (0, 0 users), (1, 3 users) and (1, 1 user) give index 2.
  const auto least_used = std::ranges::min_element(queues, {}, [&](const QueueLoad& queue) {
    return std::pair(queue.family != family, queue.users);
  });
  return static_cast<size_t>(least_used - queues.begin());
}

std::optional<std::vector<const char*>> ChooseExtensions(
    std::span<const VkExtensionProperties> available, std::span<const char* const> required,
    std::span<const char* const> optional, const char* object) {
  const auto is_available = [&](std::string_view name) {
    return std::ranges::any_of(available, [&](const auto& it) { return name == it.extensionName; });
  };
  std::vector<const char*> chosen;
  for (const char* name : required) {
    if (is_available(name)) {
      chosen.push_back(name);
    } else {
      std::fprintf(stderr, "Missing required extension: %s.\n", name);
    }
  }
  // So far only required names were added, so a shortfall means one is missing. The loop has run
  // to its end to print all of them.
  if (chosen.size() < required.size()) {
    std::fprintf(stderr, "Unable to create %s. Required extensions are missing.\n", object);
    return std::nullopt;
  }
  std::ranges::copy_if(optional, std::back_inserter(chosen), is_available);
  return chosen;
}

uint32_t ChooseImageCount(uint32_t wanted, const VkSurfaceCapabilitiesKHR& surface) {
  // A maximum of 0 sets no limit.
  const uint32_t most = surface.maxImageCount != 0 ? surface.maxImageCount : wanted;
  // The surface's minimum is applied last and wins: a wish for 1 image with a minimum of 2 gives
  // 2, and a wish for 5 with a maximum of 3 gives 3.
  return std::max(surface.minImageCount, std::min(wanted, most));
}

VkExtent2D ChooseImageExtent(VkExtent2D window, const VkSurfaceCapabilitiesKHR& surface) {
  const VkExtent2D& min = surface.minImageExtent;
  const VkExtent2D& max = surface.maxImageExtent;
  return {std::max(min.width, std::min(window.width, max.width)),
          std::max(min.height, std::min(window.height, max.height))};
}

std::optional<VkCompositeAlphaFlagBitsKHR> ChooseCompositeAlpha(VkCompositeAlphaFlagsKHR offered) {
  for (const auto mode : {VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR, VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR}) {
    if (offered & mode) return mode;
  }
  return std::nullopt;
}

}  // namespace rhi
