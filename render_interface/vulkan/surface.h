// The window system, as far as Vulkan needs it. One side is built: Win32, Android or X11.
#pragma once

#include "render_interface/vulkan/common.h"

namespace rhi {

// The instance extension that makes this system's surfaces.
const char* SurfaceExtension();

// Null after printing the failure.
VkSurfaceKHR CreateSurface(VkInstance instance, RenderWindow window);

// In pixels; 0 x 0 for a window that is minimised or gone.
VkExtent2D WindowExtent(VkPhysicalDevice adapter, VkSurfaceKHR surface, RenderWindow window);

// Shared by the sides, whose create calls differ only in name and record.
template <typename Function, typename Info>
VkSurfaceKHR CallCreateSurface(VkInstance instance, const char* call, const Info& info) {
  const auto create = reinterpret_cast<Function>(vkGetInstanceProcAddr(instance, call));
  VkSurfaceKHR surface = VK_NULL_HANDLE;
  return Succeeded(create(instance, &info, nullptr, &surface), call) ? surface : VK_NULL_HANDLE;
}

}  // namespace rhi
