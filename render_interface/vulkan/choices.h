// Decisions that depend on what a driver offers, free of any call to it.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "render_interface/vulkan/common.h"

namespace rhi {

inline bool IsKnownAdapterType(VkPhysicalDeviceType type) {
  return type <= VK_PHYSICAL_DEVICE_TYPE_CPU;
}

// The adapter of exactly that name, else the first of the best kind: discrete, integrated, virtual,
// software.
std::optional<size_t> ChooseAdapter(std::span<const VkPhysicalDeviceProperties> adapters,
                                    std::string_view preferred_name);

// The families for direct, compute and copy queues: for each the most specialised that will do.
std::array<uint32_t, 3> ChooseQueueFamilies(std::span<const VkQueueFamilyProperties> families);

struct QueueLoad {
  uint32_t family;
  uint32_t users;  // Command queues that submit to it.
};

// Of the device's queues, the least used one of `family`, the first of equals. The family has one.
size_t ChooseQueue(std::span<const QueueLoad> queues, uint32_t family);

// The required extensions and those optional ones that are available. When a required one is
// missing, prints that the `object` cannot be created and gives nothing.
std::optional<std::vector<const char*>> ChooseExtensions(
    std::span<const VkExtensionProperties> available, std::span<const char* const> required,
    std::span<const char* const> optional, const char* object);

uint32_t ChooseImageCount(uint32_t wanted, const VkSurfaceCapabilitiesKHR& surface);
VkExtent2D ChooseImageExtent(VkExtent2D window, const VkSurfaceCapabilitiesKHR& surface);
std::optional<VkCompositeAlphaFlagBitsKHR> ChooseCompositeAlpha(VkCompositeAlphaFlagsKHR offered);

}  // namespace rhi
