/*
 * Brings up one Vulkan device and serves as the factory for the objects that use it. The
 * constructor picks an adapter, creates the logical device with its queues, then the pipeline
 * cache, the memory description, the allocator and, where needed, a small vertex buffer. The steps
 * leave their results in context_, which later steps read and the create methods pass on to the
 * objects they build. Ray tracing calls only report that it is missing. Pipeline cache data enters
 * through a process-wide seed before construction and can be read back from a live device.
 */
#include "render_interface/vulkan/device.h"

#include <vk_mem_alloc.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "render_interface/vulkan/choices.h"
#include "render_interface/vulkan/descriptors.h"
#include "render_interface/vulkan/device_features.h"
#include "render_interface/vulkan/framebuffer.h"
#include "render_interface/vulkan/pipeline.h"
#include "render_interface/vulkan/pool.h"
#include "render_interface/vulkan/query_pool.h"
#include "render_interface/vulkan/sampler.h"
#include "render_interface/vulkan/shader.h"
#include "render_interface/vulkan/texture.h"

namespace rhi {
namespace {

constexpr float kQueuePriorities[] = {1, 1, 1, 1};  // And so at most four queues of a family.
// 2^29 bytes, which still fits the int in which the shift is done; from 2048 << 20 on, the literal
// would have to be wider.
constexpr uint64_t kLargeHeapBytes = 512 << 20;
constexpr uint64_t kEmptyVertexBufferBytes = 16;

// One seed for the whole process and without a lock, so it must not be set while another thread
// constructs a device.
std::vector<uint8_t>& PipelineCacheSeed() {
  static std::vector<uint8_t> seed;
  return seed;
}

// The std::set drops repeated families, because Vulkan takes one request per family. If families
// 0, 2 and 2 are chosen, with 16 queues in the first and 2 in the other, the result is four queues
// of family 0 and two of family 2.
std::vector<VkDeviceQueueCreateInfo> QueueRequests(
    std::span<const VkQueueFamilyProperties> families, std::span<const uint32_t> chosen) {
  std::vector<VkDeviceQueueCreateInfo> requests;
  for (const uint32_t family : std::set(chosen.begin(), chosen.end())) {
    requests.push_back(
        {.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO,
         .queueFamilyIndex = family,
         .queueCount = std::min(families[family].queueCount, CountOf(kQueuePriorities)),
         .pQueuePriorities = kQueuePriorities});
  }
  return requests;
}

class NoAccelerationStructure final : public RenderAccelerationStructure {
 public:
  NoAccelerationStructure() { setValid(false); }
};

}  // namespace

Adapters ListAdapters(VkInstance instance) {
  Adapters adapters = {.handles =
                           Enumerate<VkPhysicalDevice>(vkEnumeratePhysicalDevices, instance)};
  for (VkPhysicalDevice adapter : adapters.handles) {
    vkGetPhysicalDeviceProperties(adapter, &adapters.properties.emplace_back());
  }
  return adapters;
}

// Invalid until the last step succeeds, so an early return needs no cleanup here: the destructor
// frees what exists. A missing pipeline cache does not count as a failure. The memory description
// needs the device type from PickAdapter, and the vertex buffer needs the allocator.
VulkanDevice::VulkanDevice(VkInstance instance, const std::string& preferred_name) {
  context_.instance = instance;
  setValid(false);
  if (!PickAdapter(preferred_name) || !CreateLogicalDevice()) return;
  CreatePipelineCache();
  DescribeMemory();
  setValid(CreateAllocator() && CreateEmptyVertexBuffer());
}

// The buffer is reset by hand because members are destroyed only after this body, when its
// allocator and device would be gone. Vulkan also wants everything made from the device destroyed
// before it. The cache and the allocator may be null after a failed construction, which their
// destroy calls accept.
VulkanDevice::~VulkanDevice() {
  if (context_.vk == VK_NULL_HANDLE) return;
  empty_vertex_buffer_.reset();
  vkDestroyPipelineCache(context_.vk, context_.pipeline_cache, nullptr);
  vmaDestroyAllocator(context_.allocator);
  vkDestroyDevice(context_.vk, nullptr);
}

bool VulkanDevice::PickAdapter(const std::string& preferred_name) {
  const Adapters adapters = ListAdapters(context_.instance);
  const std::optional<size_t> chosen = ChooseAdapter(adapters.properties, preferred_name);
  if (!chosen) {
    std::fputs(adapters.handles.empty() ? "Unable to find devices that support Vulkan.\n"
                                        : "Unable to find a device with the required features.\n",
               stderr);
    return false;
  }
  context_.adapter = adapters.handles[*chosen];
  context_.properties = adapters.properties[*chosen];
  // The cast relies on RenderDeviceType numbering its values as VkPhysicalDeviceType does.
  description_ = {.name = context_.properties.deviceName,
                  .type = static_cast<RenderDeviceType>(context_.properties.deviceType),
                  .vendor = context_.properties.vendorID,
                  .driverVersion = context_.properties.driverVersion};
  return true;
}

bool VulkanDevice::CreateLogicalDevice() {
  const char* const required[] = {VK_KHR_SWAPCHAIN_EXTENSION_NAME};
  const auto extensions =
      ChooseExtensions(Enumerate<VkExtensionProperties>(vkEnumerateDeviceExtensionProperties,
                                                        context_.adapter, nullptr),
                       required, OptionalDeviceExtensions(), "device");
  if (!extensions) return false;
  // Has to live until vkCreateDevice returns, which reads the features through chain() and core().
  const DeviceFeatures features(context_, *extensions);

  const auto families = Enumerate<VkQueueFamilyProperties>(vkGetPhysicalDeviceQueueFamilyProperties,
                                                           context_.adapter);
  queue_families_ = ChooseQueueFamilies(families);
  // Zero valid bits mean that the family cannot write timestamps. The first chosen family alone
  // decides the capability; createCommandQueue uses it for lists that are neither copy nor
  // compute.
  context_.capabilities.timestamps = families[queue_families_[0]].timestampValidBits != 0;
  const auto requests = QueueRequests(families, queue_families_);

  const VkDeviceCreateInfo info = {.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO,
                                   .pNext = features.chain(),
                                   .queueCreateInfoCount = CountOf(requests),
                                   .pQueueCreateInfos = requests.data(),
                                   .enabledExtensionCount = CountOf(*extensions),
                                   .ppEnabledExtensionNames = extensions->data(),
                                   .pEnabledFeatures = features.core()};
  VkDevice device = VK_NULL_HANDLE;
  if (!Succeeded(vkCreateDevice(context_.adapter, &info, nullptr, &device), "vkCreateDevice")) {
    return false;
  }
  // Stored only after success, as the destructor takes a null handle to mean that there is nothing
  // to destroy.
  context_.vk = device;
  volkLoadDevice(device);  // Commands then skip the loader's dispatch.

  for (const VkDeviceQueueCreateInfo& request : requests) {
    for (uint32_t index = 0; index < request.queueCount; ++index) {
      VulkanQueue& queue = queues_.emplace_back();
      queue.family = request.queueFamilyIndex;
      vkGetDeviceQueue(device, queue.family, index, &queue.vk);
    }
  }
  return true;
}

// Tries the seed first and then an empty cache, so a seed that the driver turns down costs only
// the saved work: 4096 bytes give attempts with 4096 and 0. The exchange empties the seed, so a
// second device starts without it. If both attempts fail, pipeline_cache is left as it was and the
// device carries on.
void VulkanDevice::CreatePipelineCache() {
  const std::vector<uint8_t> seed = std::exchange(PipelineCacheSeed(), {});
  for (const size_t size : {seed.size(), size_t{0}}) {
    const VkPipelineCacheCreateInfo info = {.sType = VK_STRUCTURE_TYPE_PIPELINE_CACHE_CREATE_INFO,
                                            .initialDataSize = size,
                                            .pInitialData = size > 0 ? seed.data() : nullptr};
    VkPipelineCache cache = VK_NULL_HANDLE;
    if (vkCreatePipelineCache(context_.vk, &info, nullptr, &cache) == VK_SUCCESS) {
      context_.pipeline_cache = cache;
      return;
    }
  }
}

bool VulkanDevice::CreateAllocator() {
  // The lower of the two versions, since the device may be older than kApiVersion and the
  // allocator must not use commands that it lacks. A 1.1 device under a limit of 1.2 would give
  // 1.1.
  const uint32_t api_version = std::min(kApiVersion, context_.properties.apiVersion);
  // The allocator calls what volk loaded, as the rest of the device does; it would call through
  // whatever entry is missing.
  VmaVulkanFunctions functions = {};
  bool complete = true;
  // Fills one slot and notes a missing entry without stopping. An entry that is not needed may be
  // null and leaves complete as it was.
  const auto take = [&complete](auto& slot, auto entry, bool needed = true) {
    slot = entry;
    complete &= entry != nullptr || !needed;
  };
  take(functions.vkGetInstanceProcAddr, vkGetInstanceProcAddr);
  take(functions.vkGetDeviceProcAddr, vkGetDeviceProcAddr);
  take(functions.vkGetPhysicalDeviceProperties, vkGetPhysicalDeviceProperties);
  take(functions.vkGetPhysicalDeviceMemoryProperties, vkGetPhysicalDeviceMemoryProperties);
  take(functions.vkAllocateMemory, vkAllocateMemory);
  take(functions.vkFreeMemory, vkFreeMemory);
  take(functions.vkMapMemory, vkMapMemory);
  take(functions.vkUnmapMemory, vkUnmapMemory);
  take(functions.vkFlushMappedMemoryRanges, vkFlushMappedMemoryRanges);
  take(functions.vkInvalidateMappedMemoryRanges, vkInvalidateMappedMemoryRanges);
  take(functions.vkBindBufferMemory, vkBindBufferMemory);
  take(functions.vkBindImageMemory, vkBindImageMemory);
  take(functions.vkGetBufferMemoryRequirements, vkGetBufferMemoryRequirements);
  take(functions.vkGetImageMemoryRequirements, vkGetImageMemoryRequirements);
  take(functions.vkCreateBuffer, vkCreateBuffer);
  take(functions.vkDestroyBuffer, vkDestroyBuffer);
  take(functions.vkCreateImage, vkCreateImage);
  take(functions.vkDestroyImage, vkDestroyImage);
  take(functions.vkCmdCopyBuffer, vkCmdCopyBuffer);
  // The allocator uses these only on Vulkan 1.1 and later.
  const bool version_1_1 = api_version >= VK_API_VERSION_1_1;
  take(functions.vkGetBufferMemoryRequirements2KHR, vkGetBufferMemoryRequirements2, version_1_1);
  take(functions.vkGetImageMemoryRequirements2KHR, vkGetImageMemoryRequirements2, version_1_1);
  take(functions.vkBindBufferMemory2KHR, vkBindBufferMemory2, version_1_1);
  take(functions.vkBindImageMemory2KHR, vkBindImageMemory2, version_1_1);
  take(functions.vkGetPhysicalDeviceMemoryProperties2KHR, vkGetPhysicalDeviceMemoryProperties2,
       version_1_1);
  // No Vulkan call has failed here; the made-up result sends a missing entry down the same path as
  // a failure of vmaCreateAllocator.
  if (!complete) return Succeeded(VK_ERROR_INITIALIZATION_FAILED, "vmaCreateAllocator");

  VmaAllocatorCreateInfo info = {.physicalDevice = context_.adapter,
                                 .device = context_.vk,
                                 .pVulkanFunctions = &functions,
                                 .instance = context_.instance,
                                 .vulkanApiVersion = api_version};
  // With this flag the allocator adds the device address flag to its memory, which Vulkan requires
  // for buffers whose address is taken. It may be set only if the feature is enabled on the
  // device.
  if (context_.capabilities.bufferDeviceAddress) {
    info.flags = VMA_ALLOCATOR_CREATE_BUFFER_DEVICE_ADDRESS_BIT;
  }
  return Succeeded(vmaCreateAllocator(&info, &context_.allocator), "vmaCreateAllocator");
}

void VulkanDevice::DescribeMemory() {
  VkPhysicalDeviceMemoryProperties memory;
  vkGetPhysicalDeviceMemoryProperties(context_.adapter, &memory);
  for (const VkMemoryHeap& heap : std::span(memory.memoryHeaps, memory.memoryHeapCount)) {
    context_.largest_heap = std::max(context_.largest_heap, heap.size);
    if (heap.flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT) {
      // The largest single heap counts, not the sum: device-local heaps of 8 GiB and 256 MiB give
      // 8 GiB.
      description_.dedicatedVideoMemory = std::max(description_.dedicatedVideoMemory, heap.size);
    }
  }
  const bool has_shared_type = std::ranges::any_of(
      std::span(memory.memoryTypes, memory.memoryTypeCount), [](const VkMemoryType& type) {
        return (type.propertyFlags & VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT) &&
               (type.propertyFlags & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT);
      });
  RenderDeviceCapabilities& can = context_.capabilities;
  can.largeDeviceLocalHeap = description_.dedicatedVideoMemory > kLargeHeapBytes;
  // A discrete card can also have memory that is both device-local and visible to the host, so
  // such a type alone does not prove unified memory; the device type has to agree.
  can.uma = has_shared_type && description_.type == RenderDeviceType::INTEGRATED;
  can.gpuUploadHeap = can.uma;
}

// With null descriptors Vulkan lets a vertex binding be empty. Without them context_ offers the
// handle of this small buffer, and the device is invalid if the buffer cannot be created.
bool VulkanDevice::CreateEmptyVertexBuffer() {
  if (context_.null_descriptor) return true;
  empty_vertex_buffer_ = std::make_unique<VulkanBuffer>(
      context_, RenderBufferDesc{kEmptyVertexBufferBytes, RenderHeapType::DEFAULT,
                                 RenderBufferFlags::VERTEX});
  context_.empty_vertex_buffer = empty_vertex_buffer_->vk();
  return empty_vertex_buffer_->isValid();
}

std::unique_ptr<RenderDescriptorSet> VulkanDevice::createDescriptorSet(
    const RenderDescriptorSetDesc& desc) {
  return std::make_unique<VulkanDescriptorSet>(context_, desc);
}

std::unique_ptr<RenderShader> VulkanDevice::createShader(const void* data, uint64_t size,
                                                         const char* entryPointName,
                                                         RenderShaderFormat) {
  return std::make_unique<VulkanShader>(context_, data, size, entryPointName);
}

std::unique_ptr<RenderSampler> VulkanDevice::createSampler(const RenderSamplerDesc& desc) {
  return std::make_unique<VulkanSampler>(context_, desc);
}

std::unique_ptr<RenderPipeline> VulkanDevice::createComputePipeline(
    const RenderComputePipelineDesc& desc) {
  return CreatePipeline(context_, desc);
}

std::unique_ptr<RenderPipeline> VulkanDevice::createGraphicsPipeline(
    const RenderGraphicsPipelineDesc& desc) {
  return CreatePipeline(context_, desc);
}

std::unique_ptr<RenderPipeline> VulkanDevice::createRaytracingPipeline(
    const RenderRaytracingPipelineDesc&, const RenderPipeline*) {
  // The caller gets null here, while createAccelerationStructure gives an object that is invalid.
  ReportNoRaytracing();
  return nullptr;
}

std::unique_ptr<RenderCommandQueue> VulkanDevice::createCommandQueue(RenderCommandListType type) {
  const uint32_t family = queue_families_[type == RenderCommandListType::COPY      ? 2
                                          : type == RenderCommandListType::COMPUTE ? 1
                                                                                   : 0];
  std::vector<QueueLoad> loads;
  loads.reserve(queues_.size());
  // One load per queue in the same order, since the result of ChooseQueue is used as an index into
  // queues_. They are collected anew on each call because the users may have changed since the
  // last one.
  for (const VulkanQueue& queue : queues_) loads.push_back({queue.family, queue.users});
  return std::make_unique<VulkanCommandQueue>(context_, queues_[ChooseQueue(loads, family)]);
}

std::unique_ptr<RenderBuffer> VulkanDevice::createBuffer(const RenderBufferDesc& desc) {
  return std::make_unique<VulkanBuffer>(context_, desc);
}

std::unique_ptr<RenderTexture> VulkanDevice::createTexture(const RenderTextureDesc& desc) {
  return std::make_unique<VulkanTexture>(context_, desc);
}

std::unique_ptr<RenderAccelerationStructure> VulkanDevice::createAccelerationStructure(
    const RenderAccelerationStructureDesc&) {
  ReportNoRaytracing();
  return std::make_unique<NoAccelerationStructure>();
}

std::unique_ptr<RenderPool> VulkanDevice::createPool(const RenderPoolDesc& desc) {
  return std::make_unique<VulkanPool>(context_, desc);
}

std::unique_ptr<RenderPipelineLayout> VulkanDevice::createPipelineLayout(
    const RenderPipelineLayoutDesc& desc) {
  return std::make_unique<VulkanPipelineLayout>(context_, desc);
}

std::unique_ptr<RenderCommandFence> VulkanDevice::createCommandFence() {
  return std::make_unique<VulkanCommandFence>(context_);
}

std::unique_ptr<RenderCommandSemaphore> VulkanDevice::createCommandSemaphore() {
  return std::make_unique<VulkanCommandSemaphore>(context_);
}

std::unique_ptr<RenderFramebuffer> VulkanDevice::createFramebuffer(
    const RenderFramebufferDesc& desc) {
  return std::make_unique<VulkanFramebuffer>(context_, desc);
}

std::unique_ptr<RenderQueryPool> VulkanDevice::createQueryPool(uint32_t queryCount) {
  return std::make_unique<VulkanQueryPool>(context_, VK_QUERY_TYPE_TIMESTAMP, queryCount);
}

std::unique_ptr<RenderQueryPool> VulkanDevice::createOcclusionQueryPool(uint32_t queryCount) {
  return std::make_unique<VulkanQueryPool>(context_, VK_QUERY_TYPE_OCCLUSION, queryCount);
}

void VulkanDevice::setBottomLevelASBuildInfo(RenderBottomLevelASBuildInfo&,
                                             const RenderBottomLevelASMesh*, uint32_t, bool, bool) {
  ReportNoRaytracing();
}

void VulkanDevice::setTopLevelASBuildInfo(RenderTopLevelASBuildInfo&,
                                          const RenderTopLevelASInstance*, uint32_t, bool, bool) {
  ReportNoRaytracing();
}

void VulkanDevice::setShaderBindingTableInfo(RenderShaderBindingTableInfo&,
                                             const RenderShaderBindingGroups&,
                                             const RenderPipeline*, RenderDescriptorSet**,
                                             uint32_t) {
  ReportNoRaytracing();
}

const RenderDeviceCapabilities& VulkanDevice::getCapabilities() const {
  return context_.capabilities;
}

const RenderDeviceDescription& VulkanDevice::getDescription() const { return description_; }

// Looks only at whether the format has depth; the limits are for the whole kind, not for the
// format itself. The Vulkan mask is returned unchanged, so support for 1 and 4 samples reads as 5.
RenderSampleCounts VulkanDevice::getSampleCountsSupported(RenderFormat format) const {
  const VkPhysicalDeviceLimits& limits = context_.properties.limits;
  return RenderFormatIsDepth(format) ? limits.framebufferDepthSampleCounts
                                     : limits.framebufferColorSampleCounts;
}

bool VulkanDevice::beginCapture() { return false; }

bool VulkanDevice::endCapture() { return false; }

// Has to come before the device is constructed. The next device to reach CreatePipelineCache uses
// the data up, and a second call before then replaces the first.
void SetVulkanPipelineCacheData(std::vector<uint8_t> data) {
  PipelineCacheSeed() = std::move(data);
}

// The device must be a VulkanDevice, as the cast is not checked. Vulkan is asked twice through the
// shared size: first for the number of bytes, then for the bytes. Failure gives an empty vector.
std::vector<uint8_t> GetVulkanPipelineCacheData(RenderDevice* device) {
  if (device == nullptr) return {};
  const DeviceContext& context = static_cast<VulkanDevice*>(device)->context();
  size_t size = 0;
  const auto fetch = [&](void* data) {
    return vkGetPipelineCacheData(context.vk, context.pipeline_cache, &size, data) == VK_SUCCESS;
  };
  if (context.pipeline_cache == VK_NULL_HANDLE || !fetch(nullptr)) return {};
  std::vector<uint8_t> data(size);
  // If the cache grew between the calls, Vulkan answers VK_INCOMPLETE, and the cut-off data is
  // dropped.
  if (!fetch(data.data())) return {};
  data.resize(size);
  return data;
}

}  // namespace rhi
