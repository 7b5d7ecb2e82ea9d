/*
 * Makes a Vulkan surface from an HWND and the process's own module, and reads the window's size
 * from its client area without asking the driver.
 */
#include <windows.h>

#include "render_interface/vulkan/surface.h"
// Needs both of the above.
#include <vulkan/vulkan_win32.h>

namespace rhi {

const char* SurfaceExtension() { return VK_KHR_WIN32_SURFACE_EXTENSION_NAME; }

VkSurfaceKHR CreateSurface(VkInstance instance, RenderWindow window) {
  const VkWin32SurfaceCreateInfoKHR info = {
      .sType = VK_STRUCTURE_TYPE_WIN32_SURFACE_CREATE_INFO_KHR,
      .hinstance = GetModuleHandleW(nullptr),
      .hwnd = static_cast<HWND>(window.handle)};
  return CallCreateSurface<PFN_vkCreateWin32SurfaceKHR>(instance, "vkCreateWin32SurfaceKHR", info);
}

VkExtent2D WindowExtent(VkPhysicalDevice, VkSurfaceKHR, RenderWindow window) {
  RECT client;
  if (!GetClientRect(static_cast<HWND>(window.handle), &client)) return {};
  // A client rectangle starts at 0, 0, so right and bottom are the width and height.
  return {static_cast<uint32_t>(client.right), static_cast<uint32_t>(client.bottom)};
}

}  // namespace rhi
