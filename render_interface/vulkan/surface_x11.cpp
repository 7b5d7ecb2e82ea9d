#include "render_interface/vulkan/surface.h"
// Xlib's macros must not reach the header above, and Vulkan's header needs both.
#include <X11/Xlib.h>
#include <vulkan/vulkan_xlib.h>

namespace rhi {

const char* SurfaceExtension() { return VK_KHR_XLIB_SURFACE_EXTENSION_NAME; }

VkSurfaceKHR CreateSurface(VkInstance instance, RenderWindow window) {
  const VkXlibSurfaceCreateInfoKHR info = {.sType = VK_STRUCTURE_TYPE_XLIB_SURFACE_CREATE_INFO_KHR,
                                           .dpy = static_cast<Display*>(window.display),
                                           .window = reinterpret_cast<Window>(window.handle)};
  return CallCreateSurface<PFN_vkCreateXlibSurfaceKHR>(instance, "vkCreateXlibSurfaceKHR", info);
}

// The driver asks the server for us; Xlib would end the process if the window were gone.
VkExtent2D WindowExtent(VkPhysicalDevice adapter, VkSurfaceKHR surface, RenderWindow) {
  VkSurfaceCapabilitiesKHR capabilities;
  if (vkGetPhysicalDeviceSurfaceCapabilitiesKHR(adapter, surface, &capabilities) != VK_SUCCESS) {
    return {};
  }
  return capabilities.currentExtent;
}

}  // namespace rhi
