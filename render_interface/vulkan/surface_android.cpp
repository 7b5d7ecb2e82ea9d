/*
 * Makes a Vulkan surface from an ANativeWindow and reads the window's size from the same handle,
 * so the size needs neither adapter nor surface. Both functions cast the handle unchecked and
 * count on it being an ANativeWindow.
 */
#include <android/native_window.h>

#include "render_interface/vulkan/surface.h"
// Needs both of the above.
#include <vulkan/vulkan_android.h>

namespace rhi {

const char* SurfaceExtension() { return VK_KHR_ANDROID_SURFACE_EXTENSION_NAME; }

VkSurfaceKHR CreateSurface(VkInstance instance, RenderWindow window) {
  const VkAndroidSurfaceCreateInfoKHR info = {
      .sType = VK_STRUCTURE_TYPE_ANDROID_SURFACE_CREATE_INFO_KHR,
      .window = static_cast<ANativeWindow*>(window.handle)};
  return CallCreateSurface<PFN_vkCreateAndroidSurfaceKHR>(instance, "vkCreateAndroidSurfaceKHR",
                                                          info);
}

VkExtent2D WindowExtent(VkPhysicalDevice, VkSurfaceKHR, RenderWindow window) {
  auto* native = static_cast<ANativeWindow*>(window.handle);
  const int32_t width = ANativeWindow_getWidth(native);
  const int32_t height = ANativeWindow_getHeight(native);
  // Cast to unsigned, a negative error would pass for a huge extent, so it becomes 0 x 0.
  if (width < 0 || height < 0) return {};  // Error codes.
  return {static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
}

}  // namespace rhi
