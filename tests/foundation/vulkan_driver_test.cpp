// The machine can run the renderer at all. If this fails, `./dev setup` has not done its job.
#include <gtest/gtest.h>

#include <spirv-tools/libspirv.hpp>

#define VOLK_IMPLEMENTATION
#include <volk.h>

// Goes the whole way from the loader to a logical device. Each step is an ASSERT, because the next
// one uses its handle.
TEST(VulkanDriver, MakesADeviceWithDescriptorIndexing) {
  ASSERT_EQ(volkInitialize(), VK_SUCCESS);
  const VkApplicationInfo application{.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO,
                                      .apiVersion = VK_API_VERSION_1_2};
  const VkInstanceCreateInfo instance_info{.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO,
                                           .pApplicationInfo = &application};
  VkInstance instance;
  ASSERT_EQ(vkCreateInstance(&instance_info, nullptr, &instance), VK_SUCCESS);
  // Until this call volk has loaded only the functions that need no instance; the ones used below,
  // from the listing of adapters to the destruction of the instance, would be null pointers.
  volkLoadInstance(instance);
  uint32_t count = 1;
  VkPhysicalDevice adapter;
  // `count` goes in as the room in the array and comes out as the number written. With several
  // adapters the result is VK_INCOMPLETE, which is positive and fine here, hence the comparison
  // with "at least".
  ASSERT_GE(vkEnumeratePhysicalDevices(instance, &count, &adapter), VK_SUCCESS);
  ASSERT_EQ(count, 1u);

  // A driver that lacks one of these features must refuse to create the device, so success below
  // proves that they are there.
  const VkPhysicalDeviceVulkan12Features features{
      .sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES,
      .descriptorIndexing = VK_TRUE,
      .descriptorBindingPartiallyBound = VK_TRUE,
      .runtimeDescriptorArray = VK_TRUE,
      .bufferDeviceAddress = VK_TRUE};
  const float priority = 1;
  const VkDeviceQueueCreateInfo queue{.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO,
                                      .queueCount = 1,
                                      .pQueuePriorities = &priority};
  const VkDeviceCreateInfo device_info{.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO,
                                       .pNext = &features,
                                       .queueCreateInfoCount = 1,
                                       .pQueueCreateInfos = &queue};
  VkDevice device;
  ASSERT_EQ(vkCreateDevice(adapter, &device_info, nullptr, &device), VK_SUCCESS);
  // The device has to go before the instance it was made from.
  vkDestroyDevice(device, nullptr);
  vkDestroyInstance(instance, nullptr);
}

TEST(Dependencies, SpirvToolsAssembles) {
  std::vector<uint32_t> words;
  ASSERT_TRUE(spvtools::SpirvTools(SPV_ENV_VULKAN_1_1).Assemble("OpCapability Shader", &words));
  EXPECT_EQ(words.front(), 0x07230203u);
}
