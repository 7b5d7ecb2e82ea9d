/*
 * Brings up Vulkan and hands out the RenderInterface that owns the instance. CreateVulkanInterface
 * loads the Vulkan library, checks for the surface extensions, creates the instance and loads its
 * functions; when one of these checked steps fails, the result is null. VulkanInterface then lists
 * the adapter names once and creates devices from the same instance on request.
 */
#include "render_interface/vulkan/choices.h"
#include "render_interface/vulkan/device.h"
#include "render_interface/vulkan/surface.h"

namespace rhi {
namespace {

class VulkanInterface final : public RenderInterface {
 public:
  // Takes over the instance. Binding the loop to a member of the temporary Adapters keeps the
  // whole temporary alive until the loop ends.
  explicit VulkanInterface(VkInstance instance) : instance_(instance) {
    for (const VkPhysicalDeviceProperties& adapter : ListAdapters(instance).properties) {
      if (IsKnownAdapterType(adapter.deviceType)) device_names_.emplace_back(adapter.deviceName);
    }
  }
  // Vulkan requires the instance's devices to be gone first, so whoever holds a device from
  // createDevice must release it before this object.
  ~VulkanInterface() override { vkDestroyInstance(instance_, nullptr); }

  std::unique_ptr<RenderDevice> createDevice(const std::string& preferredName) override {
    auto device = std::make_unique<VulkanDevice>(instance_, preferredName);
    // An invalid device is destroyed on this return, so its destructor has to cope with a partly
    // built one.
    if (!device->isValid()) return nullptr;
    return device;
  }
  const std::vector<std::string>& getDeviceNames() const override { return device_names_; }
  const RenderInterfaceCapabilities& getCapabilities() const override { return capabilities_; }

 private:
  VkInstance instance_;
  RenderInterfaceCapabilities capabilities_ = {RenderShaderFormat::SPIRV};
  std::vector<std::string> device_names_;
};

// The library stays loaded for the life of the process.
bool LoadLoader() {
  // The function pointer is null until volk is initialized, so a later call finds it set and does
  // not load the library again.
  return vkGetInstanceProcAddr != nullptr || Succeeded(volkInitialize(), "volkInitialize");
}

}  // namespace

std::unique_ptr<RenderInterface> CreateVulkanInterface() {
  if (!LoadLoader()) return nullptr;
  const char* const required[] = {VK_KHR_SURFACE_EXTENSION_NAME, SurfaceExtension()};
  const auto extensions = ChooseExtensions(
      Enumerate<VkExtensionProperties>(vkEnumerateInstanceExtensionProperties, nullptr), required,
      {}, "instance");
  if (!extensions) return nullptr;

  const VkApplicationInfo application = {.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO,
                                         .pApplicationName = "rhi",
                                         .applicationVersion = VK_MAKE_API_VERSION(0, 1, 0, 0),
                                         .pEngineName = "rhi",
                                         .engineVersion = VK_MAKE_API_VERSION(0, 1, 0, 0),
                                         .apiVersion = kApiVersion};
  const VkInstanceCreateInfo info = {.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO,
                                     .pApplicationInfo = &application,
                                     .enabledExtensionCount = CountOf(*extensions),
                                     .ppEnabledExtensionNames = extensions->data()};
  VkInstance instance = VK_NULL_HANDLE;
  if (!Succeeded(vkCreateInstance(&info, nullptr, &instance), "vkCreateInstance")) return nullptr;
  // The constructor called next already lists adapters through instance functions, so their
  // pointers must be loaded first.
  volkLoadInstance(instance);
  return std::make_unique<VulkanInterface>(instance);
}

}  // namespace rhi
