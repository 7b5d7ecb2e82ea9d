#include "tests/support/gpu.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <dlfcn.h>
#endif

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "render_interface/vulkan/texture.h"
#include "render_interface/vulkan/translate.h"

namespace sarn::test {
namespace {

using rhi::RenderBarrierStages;
using rhi::RenderTextureCopyLocation;
using rhi::RenderTextureLayout;

constexpr const char* kLayer = "VK_LAYER_KHRONOS_validation";
constexpr uint32_t kEveryStage =
    RenderBarrierStages::GRAPHICS | RenderBarrierStages::COMPUTE | RenderBarrierStages::COPY;

Gpu::Options g_options;
PFN_vkCreateInstance g_create_instance;
PFN_vkGetInstanceProcAddr g_get_proc;
VkDebugUtilsMessengerEXT g_messenger;

VKAPI_ATTR VkBool32 VKAPI_CALL OnError(VkDebugUtilsMessageSeverityFlagBitsEXT,
                                       VkDebugUtilsMessageTypeFlagsEXT,
                                       const VkDebugUtilsMessengerCallbackDataEXT* data, void*) {
  // A comma follows the accesses that conflict; the long lists of barriers have bars.
  const bool excused = g_options.bindless && std::strstr(data->pMessage, "_SAMPLED_READ, ");
  if (!excused) ADD_FAILURE() << data->pMessage;
  return VK_FALSE;
}

// Wine cannot be asked for a layer. The host's loader adds it there, as `./dev run` tells it to.
#ifdef _WIN32
constexpr bool kAskForLayer = false;
#else
constexpr bool kAskForLayer = true;
#endif

VKAPI_ATTR VkResult VKAPI_CALL CreateValidatedInstance(const VkInstanceCreateInfo* given,
                                                       const VkAllocationCallbacks* allocator,
                                                       VkInstance* instance) {
  VkInstanceCreateInfo info = *given;
  std::vector extensions(info.ppEnabledExtensionNames,
                         info.ppEnabledExtensionNames + info.enabledExtensionCount);
  extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
  const auto feature = VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT;
  const VkValidationFeaturesEXT features = {.sType = VK_STRUCTURE_TYPE_VALIDATION_FEATURES_EXT,
                                            .enabledValidationFeatureCount = 1,
                                            .pEnabledValidationFeatures = &feature};
  if (kAskForLayer) {
    info.enabledLayerCount = 1;
    info.ppEnabledLayerNames = &kLayer;
    if (g_options.check_synchronization) info.pNext = &features;
  }
  info.enabledExtensionCount = rhi::CountOf(extensions);
  info.ppEnabledExtensionNames = extensions.data();
  if (const VkResult result = g_create_instance(&info, allocator, instance)) return result;

  const VkDebugUtilsMessengerCreateInfoEXT messenger = {
      .sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT,
      .messageSeverity = VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT,
      .messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT,
      .pfnUserCallback = OnError};
  const auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
      g_get_proc(*instance, "vkCreateDebugUtilsMessengerEXT"));
  return create(*instance, &messenger, nullptr, &g_messenger);
}

VKAPI_ATTR void VKAPI_CALL DestroyValidatedInstance(VkInstance instance,
                                                    const VkAllocationCallbacks* allocator) {
  vkDestroyDebugUtilsMessengerEXT(instance, g_messenger, nullptr);
  reinterpret_cast<PFN_vkDestroyInstance>(g_get_proc(instance, "vkDestroyInstance"))(instance,
                                                                                     allocator);
}

VKAPI_ATTR PFN_vkVoidFunction VKAPI_CALL GetProc(VkInstance instance, const char* name) {
  if (std::string_view(name) == "vkDestroyInstance") {
    return reinterpret_cast<PFN_vkVoidFunction>(DestroyValidatedInstance);
  }
  return g_get_proc(instance, name);
}

const rhi::VulkanTexture& Implementation(const rhi::RenderTexture& texture) {
  if (!texture.isValid()) throw std::runtime_error("the texture is invalid");
  return static_cast<const rhi::VulkanTexture&>(texture);
}

RenderTextureLayout LayoutOf(const rhi::RenderTexture& texture) {
  uint32_t layout = 0;
  while (rhi::toVk(RenderTextureLayout{layout}) != Implementation(texture).layout()) ++layout;
  return RenderTextureLayout{layout};
}

RenderTextureCopyLocation Footprint(const rhi::RenderBuffer& buffer,
                                    const rhi::RenderTexture& texture, uint32_t level) {
  const VkExtent3D extent = Implementation(texture).Extent(level);
  return RenderTextureCopyLocation::PlacedFootprint(&buffer, Gpu::DescOf(texture).format,
                                                    extent.width, extent.height, extent.depth,
                                                    extent.width);
}

size_t LevelBytes(const rhi::RenderTexture& texture, uint32_t level) {
  const VkExtent3D extent = Implementation(texture).Extent(level);
  rhi::RenderFormat format = Gpu::DescOf(texture).format;
  if (format == rhi::RenderFormat::D32_FLOAT_S8_UINT) format = rhi::RenderFormat::D32_FLOAT;
  const size_t block = rhi::RenderFormatBlockWidth(format);
  return (extent.width + block - 1) / block * ((extent.height + block - 1) / block) * extent.depth *
         rhi::RenderFormatSize(format);
}

}  // namespace

void ValidateVulkan(Gpu::Options options) {
  g_options = options;
  if (g_create_instance != nullptr) return;
#ifndef _WIN32
  // The layer leaks. It stays loaded so that LeakSanitizer can tell whose leaks they are.
  dlopen("libVkLayer_khronos_validation.so", RTLD_LAZY);
#endif
  if (volkInitialize() != VK_SUCCESS) throw std::runtime_error("no Vulkan loader");
  g_create_instance = std::exchange(vkCreateInstance, CreateValidatedInstance);
  g_get_proc = std::exchange(vkGetInstanceProcAddr, GetProc);
}

Gpu::Gpu(Options options) {
  ValidateVulkan(options);
  interface_ = rhi::CreateVulkanInterface();
  if (interface_) device_ = interface_->createDevice();
  if (!device_) throw std::runtime_error("no Vulkan device with the validation layer");
  queue_ = device_->createCommandQueue(rhi::RenderCommandListType::DIRECT);
  list_ = queue_->createCommandList();
  fence_ = device_->createCommandFence();
}

Gpu::~Gpu() = default;

void Gpu::Run(const std::function<void(rhi::RenderCommandList&)>& record) {
  list_->begin();
  record(*list_);
  list_->end();
  queue_->execute(list_.get(), fence_.get());
  queue_->waitForCommandFence(fence_.get());
}

std::unique_ptr<rhi::RenderBuffer> Gpu::Upload(std::span<const std::byte> bytes, uint32_t flags) {
  auto buffer = device_->createBuffer({bytes.size(), rhi::RenderHeapType::UPLOAD, flags});
  std::ranges::copy(bytes, static_cast<std::byte*>(buffer->map()));
  return buffer;
}

void Gpu::WriteTexture(rhi::RenderTexture& texture, std::span<const std::byte> texels,
                       uint32_t level, uint32_t layer) {
  const auto buffer = Upload(texels);
  Run([&](rhi::RenderCommandList& list) {
    list.barrier(RenderBarrierStages::COPY, &texture, RenderTextureLayout::COPY_DEST);
    list.copyTextureRegion(RenderTextureCopyLocation::Subresource(&texture, level, layer),
                           Footprint(*buffer, texture, level));
    list.barrier(kEveryStage, &texture, RenderTextureLayout::SHADER_READ);
  });
}

std::vector<uint8_t> Gpu::ReadTexture(rhi::RenderTexture& texture, uint32_t level, uint32_t layer) {
  const size_t size = LevelBytes(texture, level);
  const auto buffer = device_->createBuffer({size, rhi::RenderHeapType::READBACK});
  const RenderTextureLayout layout = LayoutOf(texture);
  Run([&](rhi::RenderCommandList& list) {
    list.barrier(RenderBarrierStages::COPY, &texture, RenderTextureLayout::COPY_SOURCE);
    list.copyTextureRegion(Footprint(*buffer, texture, level),
                           RenderTextureCopyLocation::Subresource(&texture, level, layer));
    if (layout != RenderTextureLayout::UNKNOWN) list.barrier(kEveryStage, &texture, layout);
  });
  const auto* bytes = static_cast<const uint8_t*>(buffer->map());
  return {bytes, bytes + size};
}

const rhi::RenderTextureDesc& Gpu::DescOf(const rhi::RenderTexture& texture) {
  return Implementation(texture).desc();
}

}  // namespace sarn::test
