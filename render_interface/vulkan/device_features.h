#pragma once

#include <span>

#include "render_interface/vulkan/common.h"

namespace rhi {

// The device extensions that are used when the adapter has them.
std::span<const char* const> OptionalDeviceExtensions();

// Asks an adapter for its features and chains those we use for vkCreateDevice. The records point
// at each other, so the object stays where it is.
class DeviceFeatures {
 public:
  // Also notes in `context` what will be enabled.
  DeviceFeatures(DeviceContext& context, std::span<const char* const> enabled_extensions);
  DeviceFeatures(const DeviceFeatures&) = delete;
  DeviceFeatures& operator=(const DeviceFeatures&) = delete;

  const void* chain() const { return core_.pNext; }
  const VkPhysicalDeviceFeatures* core() const { return &core_.features; }

 private:
  bool Has(const char* extension) const;
  void Query(VkPhysicalDevice adapter);
  void Enable(DeviceContext& context);
  void DescribeLimits(DeviceContext& context) const;

  template <typename... Records>
  bool ChainIf(bool condition, Records&... records) {
    if (condition) ((records.pNext = std::exchange(core_.pNext, &records)), ...);
    return condition;
  }

  std::span<const char* const> extensions_;
  VkPhysicalDeviceFeatures2 core_ = {VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
  VkPhysicalDeviceDescriptorIndexingFeatures indexing_ = {
      VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DESCRIPTOR_INDEXING_FEATURES};
  VkPhysicalDeviceScalarBlockLayoutFeatures scalar_layout_ = {
      VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_SCALAR_BLOCK_LAYOUT_FEATURES};
  VkPhysicalDevicePresentIdFeaturesKHR present_id_ = {
      VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PRESENT_ID_FEATURES_KHR};
  VkPhysicalDevicePresentWaitFeaturesKHR present_wait_ = {
      VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PRESENT_WAIT_FEATURES_KHR};
  VkPhysicalDeviceRobustness2FeaturesEXT robustness_ = {
      VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ROBUSTNESS_2_FEATURES_EXT};
  VkPhysicalDeviceBufferDeviceAddressFeatures addresses_ = {
      VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_BUFFER_DEVICE_ADDRESS_FEATURES};
  VkPhysicalDevicePortabilitySubsetFeaturesKHR portability_ = {
      VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PORTABILITY_SUBSET_FEATURES_KHR};
  VkPhysicalDeviceIndexTypeUint8FeaturesKHR index_uint8_ = {
      VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_INDEX_TYPE_UINT8_FEATURES_KHR};
  VkPhysicalDeviceFragmentShadingRateFeaturesKHR shading_rate_ = {
      VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FRAGMENT_SHADING_RATE_FEATURES_KHR};
};

}  // namespace rhi
