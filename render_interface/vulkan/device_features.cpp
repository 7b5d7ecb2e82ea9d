/*
 * Works out which optional Vulkan features a device is created with. The constructor first has the
 * adapter fill the records that the enabled extensions allow, then relinks those whose needed
 * features came back true, and last copies limits into the context. ChainIf does the linking in
 * both passes: it puts records at the head of core_.pNext and returns its condition, so one
 * expression can both request a feature and note it as a capability. The adapter and its
 * properties must already be in the context.
 */
#include "render_interface/vulkan/device_features.h"

#include <algorithm>
#include <string_view>

namespace rhi {

// The array is static, so the returned span stays valid after the call. Query accepts either name
// of the 8-bit index extension.
std::span<const char* const> OptionalDeviceExtensions() {
  static constexpr const char* kNames[] = {
      VK_EXT_DESCRIPTOR_INDEXING_EXTENSION_NAME,
      VK_EXT_SCALAR_BLOCK_LAYOUT_EXTENSION_NAME,
      VK_EXT_ROBUSTNESS_2_EXTENSION_NAME,
      VK_KHR_BUFFER_DEVICE_ADDRESS_EXTENSION_NAME,
      VK_KHR_SAMPLER_MIRROR_CLAMP_TO_EDGE_EXTENSION_NAME,
      VK_EXT_SAMPLE_LOCATIONS_EXTENSION_NAME,
      VK_EXT_LOAD_STORE_OP_NONE_EXTENSION_NAME,
      VK_KHR_PRESENT_ID_EXTENSION_NAME,
      VK_KHR_PRESENT_WAIT_EXTENSION_NAME,
      VK_GOOGLE_DISPLAY_TIMING_EXTENSION_NAME,
      VK_KHR_FRAGMENT_SHADING_RATE_EXTENSION_NAME,
      VK_KHR_CREATE_RENDERPASS_2_EXTENSION_NAME,
      VK_KHR_PORTABILITY_SUBSET_EXTENSION_NAME,
      VK_KHR_INDEX_TYPE_UINT8_EXTENSION_NAME,
      VK_EXT_INDEX_TYPE_UINT8_EXTENSION_NAME,
  };
  return kNames;
}

DeviceFeatures::DeviceFeatures(DeviceContext& context,
                               std::span<const char* const> enabled_extensions)
    : extensions_(enabled_extensions) {
  Query(context.adapter);
  Enable(context);
  DescribeLimits(context);
}

bool DeviceFeatures::Has(const char* extension) const {
  return std::ranges::count(extensions_, std::string_view(extension)) > 0;
}

// A record that is not chained keeps the VK_FALSE values of its initializer, so Enable sees its
// features as unsupported without asking about the extension again.
void DeviceFeatures::Query(VkPhysicalDevice adapter) {
  ChainIf(Has(VK_EXT_DESCRIPTOR_INDEXING_EXTENSION_NAME), indexing_);
  ChainIf(Has(VK_EXT_SCALAR_BLOCK_LAYOUT_EXTENSION_NAME), scalar_layout_);
  ChainIf(Has(VK_KHR_PRESENT_ID_EXTENSION_NAME) && Has(VK_KHR_PRESENT_WAIT_EXTENSION_NAME),
          present_id_, present_wait_);
  ChainIf(Has(VK_EXT_ROBUSTNESS_2_EXTENSION_NAME), robustness_);
  ChainIf(Has(VK_KHR_BUFFER_DEVICE_ADDRESS_EXTENSION_NAME), addresses_);
  ChainIf(Has(VK_KHR_PORTABILITY_SUBSET_EXTENSION_NAME), portability_);
  ChainIf(
      Has(VK_KHR_INDEX_TYPE_UINT8_EXTENSION_NAME) || Has(VK_EXT_INDEX_TYPE_UINT8_EXTENSION_NAME),
      index_uint8_);
  ChainIf(Has(VK_KHR_FRAGMENT_SHADING_RATE_EXTENSION_NAME) &&
              Has(VK_KHR_CREATE_RENDERPASS_2_EXTENSION_NAME),
          shading_rate_);
  vkGetPhysicalDeviceFeatures2(adapter, &core_);
  // Enable links the same records a second time, so it has to begin with an empty list. With
  // scalar_layout_ pointing to indexing_ from this pass, putting indexing_ in front of the old
  // list would make the two point at each other, and a walk along the chain would not end.
  core_.pNext = nullptr;
}

// Records stay as the adapter filled them unless changed here, so chaining one requests every
// feature it reports, not only those tested in the condition.
void DeviceFeatures::Enable(DeviceContext& context) {
  RenderDeviceCapabilities& can = context.capabilities;
  can.descriptorIndexing = ChainIf(indexing_.descriptorBindingPartiallyBound &&
                                       indexing_.descriptorBindingVariableDescriptorCount &&
                                       indexing_.runtimeDescriptorArray,
                                   indexing_);
  can.scalarBlockLayout = ChainIf(scalar_layout_.scalarBlockLayout, scalar_layout_);
  can.presentWait =
      ChainIf(present_id_.presentId && present_wait_.presentWait, present_id_, present_wait_);
  can.bufferDeviceAddress = ChainIf(addresses_.bufferDeviceAddress, addresses_);
  context.null_descriptor = ChainIf(robustness_.nullDescriptor, robustness_);
  ChainIf(Has(VK_KHR_PORTABILITY_SUBSET_EXTENSION_NAME), portability_);
  context.index_type_uint8 = ChainIf(index_uint8_.indexTypeUint8, index_uint8_);
  // Only the per-pipeline rate is requested. The two other features are cleared before the record
  // is chained, or the device would be asked for them too.
  shading_rate_.primitiveFragmentShadingRate = VK_FALSE;
  shading_rate_.attachmentFragmentShadingRate = VK_FALSE;
  context.fragment_shading_rate = ChainIf(shading_rate_.pipelineFragmentShadingRate, shading_rate_);

  can.geometryShader = core_.features.geometryShader;
  can.storageImageWriteWithoutFormat = core_.features.shaderStorageImageWriteWithoutFormat;
  can.samplerMirrorClampToEdge = Has(VK_KHR_SAMPLER_MIRROR_CLAMP_TO_EDGE_EXTENSION_NAME);
  can.displayTiming = Has(VK_GOOGLE_DISPLAY_TIMING_EXTENSION_NAME);
  context.features = core_.features;
  context.descriptor_indexing = indexing_;
  // The copy would otherwise keep a pointer to a record inside this object, which may be gone
  // while the context is still in use.
  context.descriptor_indexing.pNext = nullptr;
  context.load_store_op_none = Has(VK_EXT_LOAD_STORE_OP_NONE_EXTENSION_NAME);
}

void DeviceFeatures::DescribeLimits(DeviceContext& context) const {
  context.capabilities.maxTextureSize = context.properties.limits.maxImageDimension2D;
  context.capabilities.maxBoundDescriptorSets = context.properties.limits.maxBoundDescriptorSets;
  context.capabilities.maxGeometryInputComponents =
      context.properties.limits.maxGeometryInputComponents;
  // Without multiViewport Vulkan permits a single viewport, so the context's existing value stays.
  // GraphicsState clamps its viewport count to it.
  if (core_.features.multiViewport) context.max_viewports = context.properties.limits.maxViewports;
  if (!Has(VK_EXT_SAMPLE_LOCATIONS_EXTENSION_NAME)) return;
  context.sample_locations = {VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_SAMPLE_LOCATIONS_PROPERTIES_EXT};
  VkPhysicalDeviceProperties2 properties = {VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2,
                                            &context.sample_locations};
  vkGetPhysicalDeviceProperties2(context.adapter, &properties);
  context.capabilities.sampleLocations = context.sample_locations.sampleLocationSampleCounts != 0;
}

}  // namespace rhi
