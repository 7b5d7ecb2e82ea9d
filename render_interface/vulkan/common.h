// What every Vulkan object needs: the device's context, owned handles and failure reports.
#pragma once

#include <volk.h>

#include <cstdint>
#include <iterator>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "render_interface/device.h"

VK_DEFINE_HANDLE(VmaAllocator)
VK_DEFINE_HANDLE(VmaAllocation)
VK_DEFINE_HANDLE(VmaPool)

namespace rhi {

inline constexpr uint32_t kApiVersion = VK_API_VERSION_1_2;

// True for VK_SUCCESS; otherwise prints that `call` failed.
bool Succeeded(VkResult result, const char* call);

// Prints why a description was not handed to the driver. Always false.
bool Refuse(const char* what, const char* reason);

void ReportNoRaytracing();

// Filled while the device is made and read-only afterwards.
struct DeviceContext {
  VkInstance instance = VK_NULL_HANDLE;
  VkPhysicalDevice adapter = VK_NULL_HANDLE;
  VkDevice vk = VK_NULL_HANDLE;
  VmaAllocator allocator = nullptr;
  VkPipelineCache pipeline_cache = VK_NULL_HANDLE;
  // Bound to an empty vertex slot. Null on a device with null descriptors.
  VkBuffer empty_vertex_buffer = VK_NULL_HANDLE;
  VkPhysicalDeviceProperties properties = {};
  VkPhysicalDeviceFeatures features = {};  // All that the adapter has are enabled.
  VkPhysicalDeviceSampleLocationsPropertiesEXT sample_locations = {};
  RenderDeviceCapabilities capabilities;
  uint64_t largest_heap = 0;
  uint32_t max_viewports = 1;
  // Which kinds of descriptor a bindless table may hold: those the device can write while bound.
  VkPhysicalDeviceDescriptorIndexingFeatures descriptor_indexing = {};
  bool load_store_op_none = false;
  bool fragment_shading_rate = false;
  bool null_descriptor = false;
  bool index_type_uint8 = false;  // R8_UINT index buffers.
};

// Owns one child of a device; `destroy` is the entry point that ends it.
template <typename Handle, auto& destroy>
class Owned {
 public:
  Owned() = default;
  Owned(VkDevice device, Handle handle) : device_(device), handle_(handle) {}
  Owned(Owned&& other) noexcept
      : device_(other.device_), handle_(std::exchange(other.handle_, VK_NULL_HANDLE)) {}
  Owned& operator=(Owned other) noexcept {
    std::swap(device_, other.device_);
    std::swap(handle_, other.handle_);
    return *this;
  }
  ~Owned() {
    if (handle_ != VK_NULL_HANDLE) destroy(device_, handle_, nullptr);
  }

  // Empty, after printing that `call` failed, when it did.
  template <typename Function, typename Info>
  static Owned Create(VkDevice device, Function create, const Info& info, const char* call) {
    Handle handle = VK_NULL_HANDLE;
    if (!Succeeded(create(device, &info, nullptr, &handle), call)) return {};
    return {device, handle};
  }

  Handle get() const { return handle_; }
  explicit operator bool() const { return handle_ != VK_NULL_HANDLE; }

 private:
  VkDevice device_ = VK_NULL_HANDLE;
  Handle handle_ = VK_NULL_HANDLE;
};

template <typename Container>
uint32_t CountOf(const Container& container) {
  return static_cast<uint32_t>(std::size(container));
}

// The implementation behind an interface object; null when that is null or invalid.
template <typename Implementation, typename Interface>
Implementation* Usable(Interface* object) {
  return IsValid(object) ? static_cast<Implementation*>(object) : nullptr;
}

// Vulkan's two-call enumeration.
template <typename Item, typename Function, typename... Arguments>
std::vector<Item> Enumerate(Function enumerate, Arguments... arguments) {
  uint32_t count = 0;
  enumerate(arguments..., &count, nullptr);
  std::vector<Item> items(count);
  enumerate(arguments..., &count, items.data());
  items.resize(count);
  return items;
}

// A vector of `Item` that lives until the process ends. The thread-local pointer to it needs no
// destructor: MinGW frees a thread's storage before it destroys that thread's objects.
template <typename Item>
std::vector<Item>* NewScratch() {
  static std::mutex mutex;
  static std::vector<std::unique_ptr<std::vector<Item>>> every_thread;
  const std::lock_guard lock(mutex);
  return every_thread.emplace_back(std::make_unique<std::vector<Item>>()).get();
}

// This thread's emptied vector of `Item`, which keeps its capacity: recording and submitting
// allocate nothing in the steady state. One use of each type at a time.
template <typename Item>
std::vector<Item>& Scratch() {
  thread_local std::vector<Item>* const items = NewScratch<Item>();
  items->clear();
  return *items;
}

}  // namespace rhi
