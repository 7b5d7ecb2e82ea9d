// A Vulkan layer that counts the objects of a program's one device. At every tenth present it
// appends a line of JSON to the file named by CENSUS_FILE: the frame, the process's memory and the
// number of live objects of each type.
#include <malloc.h>
#include <unistd.h>
#include <vulkan/vk_layer.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <string_view>

namespace {

constexpr long kFramesPerLine = 10;

// Those that vkCreate<type> makes one at a time.
// clang-format off
#define PLAIN_TYPES(X)                                                                     \
  X(Buffer) X(BufferView) X(DescriptorSetLayout) X(Event) X(Fence) X(Framebuffer) X(Image) \
  X(ImageView) X(PipelineCache) X(PipelineLayout) X(QueryPool) X(RenderPass) X(Sampler)    \
  X(Semaphore) X(ShaderModule) X(SwapchainKHR)
// clang-format on
#define POOL_TYPES(X) X(CommandPool) X(DescriptorPool)
#define OTHER_TYPES(X) X(CommandBuffer) X(DescriptorSet) X(DeviceMemory) X(Pipeline)

template <typename Handle>
std::atomic<long> g_live = 0;

// The next layer's function, for each of ours.
template <auto kHook>
decltype(kHook) g_next = nullptr;

PFN_vkGetInstanceProcAddr g_next_instance_function = nullptr;
PFN_vkGetDeviceProcAddr g_next_device_function = nullptr;
VkInstance g_instance = VK_NULL_HANDLE;

template <typename Info, typename Handle>
VkResult Create(VkDevice device, const Info* info, const VkAllocationCallbacks* allocator,
                Handle* handle) {
  const VkResult result = g_next<Create<Info, Handle>>(device, info, allocator, handle);
  if (result == VK_SUCCESS) ++g_live<Handle>;
  return result;
}

template <typename Handle>
void Destroy(VkDevice device, Handle handle, const VkAllocationCallbacks* allocator) {
  if (handle) --g_live<Handle>;
  g_next<Destroy<Handle>>(device, handle, allocator);
}

template <typename Info>
VkResult CreatePipelines(VkDevice device, VkPipelineCache cache, uint32_t count, const Info* infos,
                         const VkAllocationCallbacks* allocator, VkPipeline* pipelines) {
  const VkResult result =
      g_next<CreatePipelines<Info>>(device, cache, count, infos, allocator, pipelines);
  for (uint32_t i = 0; i < count; ++i) g_live<VkPipeline> += pipelines[i] != VK_NULL_HANDLE;
  return result;
}

// Command buffers and descriptor sets also end with their pool.
std::mutex g_pools_mutex;
std::map<const void*, long>& g_pools = *new std::map<const void*, long>;

template <typename Member>
void AddToPool(const void* pool, long count) {
  const std::lock_guard lock(g_pools_mutex);
  g_pools[pool] += count;
  g_live<Member> += count;
}

template <typename Pool, typename Member>
void DestroyPool(VkDevice device, Pool pool, const VkAllocationCallbacks* allocator) {
  if (const std::lock_guard lock(g_pools_mutex); pool) {
    --g_live<Pool>;
    g_live<Member> -= g_pools[pool];
    g_pools.erase(pool);
  }
  g_next<DestroyPool<Pool, Member>>(device, pool, allocator);
}

VkResult AllocateLists(VkDevice device, const VkCommandBufferAllocateInfo* info,
                       VkCommandBuffer* lists) {
  const VkResult result = g_next<AllocateLists>(device, info, lists);
  if (result == VK_SUCCESS) AddToPool<VkCommandBuffer>(info->commandPool, info->commandBufferCount);
  return result;
}

void FreeLists(VkDevice device, VkCommandPool pool, uint32_t count, const VkCommandBuffer* lists) {
  for (uint32_t i = 0; i < count; ++i) AddToPool<VkCommandBuffer>(pool, lists[i] ? -1 : 0);
  g_next<FreeLists>(device, pool, count, lists);
}

VkResult AllocateSets(VkDevice device, const VkDescriptorSetAllocateInfo* info,
                      VkDescriptorSet* sets) {
  const VkResult result = g_next<AllocateSets>(device, info, sets);
  if (result == VK_SUCCESS) {
    AddToPool<VkDescriptorSet>(info->descriptorPool, info->descriptorSetCount);
  }
  return result;
}

VkResult FreeSets(VkDevice device, VkDescriptorPool pool, uint32_t count,
                  const VkDescriptorSet* sets) {
  for (uint32_t i = 0; i < count; ++i) AddToPool<VkDescriptorSet>(pool, sets[i] ? -1 : 0);
  return g_next<FreeSets>(device, pool, count, sets);
}

void WriteLine(long frame) {
  static std::FILE* const file = std::fopen(std::getenv("CENSUS_FILE"), "w");
  long mapped_pages = 0;
  long resident_pages = 0;
  std::ifstream("/proc/self/statm") >> mapped_pages >> resident_pages;
  const struct mallinfo2 heap = mallinfo2();
  std::fprintf(file, R"({"frame": %ld, "resident_kb": %ld, "heap_kb": %zu)", frame,
               resident_pages * getpagesize() / 1024, (heap.uordblks + heap.hblkhd) / 1024);
#define WRITE(type) std::fprintf(file, ", \"Vk" #type "\": %ld", g_live<Vk##type>.load());
  PLAIN_TYPES(WRITE);
  POOL_TYPES(WRITE);
  OTHER_TYPES(WRITE);
  std::fputs("}\n", file);
  std::fflush(file);
}

VkResult Present(VkQueue queue, const VkPresentInfoKHR* info) {
  static std::atomic<long> presents = 0;
  if (const long frame = ++presents; frame % kFramesPerLine == 0) WriteLine(frame);
  return g_next<Present>(queue, info);
}

// Takes this layer's link off the chain that the loader hangs on a create info.
template <typename LayerInfo>
auto* TakeLink(const void* chain, VkStructureType type) {
  auto* info = static_cast<LayerInfo*>(const_cast<void*>(chain));
  while (info->sType != type || info->function != VK_LAYER_LINK_INFO) {
    info = static_cast<LayerInfo*>(const_cast<void*>(info->pNext));
  }
  auto* link = info->u.pLayerInfo;
  info->u.pLayerInfo = link->pNext;
  return link;
}

VkResult CreateInstance(const VkInstanceCreateInfo* info, const VkAllocationCallbacks* allocator,
                        VkInstance* instance) {
  g_next_instance_function = TakeLink<VkLayerInstanceCreateInfo>(
                                 info->pNext, VK_STRUCTURE_TYPE_LOADER_INSTANCE_CREATE_INFO)
                                 ->pfnNextGetInstanceProcAddr;
  const VkResult result = reinterpret_cast<PFN_vkCreateInstance>(
      g_next_instance_function(nullptr, "vkCreateInstance"))(info, allocator, instance);
  g_instance = *instance;
  return result;
}

VkResult CreateDevice(VkPhysicalDevice adapter, const VkDeviceCreateInfo* info,
                      const VkAllocationCallbacks* allocator, VkDevice* device) {
  g_next_device_function =
      TakeLink<VkLayerDeviceCreateInfo>(info->pNext, VK_STRUCTURE_TYPE_LOADER_DEVICE_CREATE_INFO)
          ->pfnNextGetDeviceProcAddr;
  return reinterpret_cast<PFN_vkCreateDevice>(
      g_next_instance_function(g_instance, "vkCreateDevice"))(adapter, info, allocator, device);
}

template <auto kHook>
PFN_vkVoidFunction Chain(PFN_vkVoidFunction next) {
  g_next<kHook> = reinterpret_cast<decltype(kHook)>(next);
  return reinterpret_cast<PFN_vkVoidFunction>(kHook);
}

PFN_vkVoidFunction DeviceFunction(VkDevice device, const char* function) {
  const std::string_view name = function;
  const PFN_vkVoidFunction next = g_next_device_function(device, function);
  if (!next) return nullptr;
#define HOOK(hooked, ...) \
  if (name == #hooked) return Chain<static_cast<PFN_##hooked>(__VA_ARGS__)>(next);
#define HOOK_CREATE(type) HOOK(vkCreate##type, Create)
#define HOOK_DESTROY(type) HOOK(vkDestroy##type, Destroy)
  PLAIN_TYPES(HOOK_CREATE);
  PLAIN_TYPES(HOOK_DESTROY);
  POOL_TYPES(HOOK_CREATE);
  HOOK(vkCreateRenderPass2, Create);
  HOOK(vkCreateRenderPass2KHR, Create);
  HOOK(vkAllocateMemory, Create);
  HOOK(vkFreeMemory, Destroy);
  HOOK(vkCreateGraphicsPipelines, CreatePipelines);
  HOOK(vkCreateComputePipelines, CreatePipelines);
  HOOK(vkDestroyPipeline, Destroy);
  HOOK(vkAllocateCommandBuffers, AllocateLists);
  HOOK(vkFreeCommandBuffers, FreeLists);
  HOOK(vkDestroyCommandPool, DestroyPool<VkCommandPool, VkCommandBuffer>);
  HOOK(vkAllocateDescriptorSets, AllocateSets);
  HOOK(vkFreeDescriptorSets, FreeSets);
  HOOK(vkDestroyDescriptorPool, DestroyPool<VkDescriptorPool, VkDescriptorSet>);
  HOOK(vkQueuePresentKHR, Present);
  if (name == "vkGetDeviceProcAddr") return reinterpret_cast<PFN_vkVoidFunction>(DeviceFunction);
  return next;
}

PFN_vkVoidFunction InstanceFunction(VkInstance instance, const char* function) {
  const std::string_view name = function;
  if (name == "vkCreateInstance") return reinterpret_cast<PFN_vkVoidFunction>(CreateInstance);
  if (name == "vkCreateDevice") return reinterpret_cast<PFN_vkVoidFunction>(CreateDevice);
  return g_next_instance_function ? g_next_instance_function(instance, function) : nullptr;
}

}  // namespace

extern "C" [[gnu::visibility("default")]] VkResult vkNegotiateLoaderLayerInterfaceVersion(
    VkNegotiateLayerInterface* layer) {
  layer->loaderLayerInterfaceVersion = 2;
  layer->pfnGetInstanceProcAddr = InstanceFunction;
  layer->pfnGetDeviceProcAddr = DeviceFunction;
  layer->pfnGetPhysicalDeviceProcAddr = nullptr;
  return VK_SUCCESS;
}
