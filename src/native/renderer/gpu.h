#pragma once

#include <memory>
#include <optional>

#include "render_interface/device.h"

namespace sarn::native {

struct Gpu {
  std::unique_ptr<rhi::RenderInterface> vulkan;
  std::unique_ptr<rhi::RenderDevice> device;
};

// The device that sarn_native_device prefers, seeded with the saved pipeline cache. Logs what it
// finds, and why there is none.
std::optional<Gpu> OpenGpu();

}  // namespace sarn::native
