#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "render_interface/device.h"

namespace sarn::native {

struct Gpu {
  std::unique_ptr<rhi::RenderInterface> vulkan;
  std::unique_ptr<rhi::RenderDevice> device;
};

// The device that sarn_native_device prefers, seeded with the saved pipeline cache. Logs what it
// finds, and why there is none.
std::optional<Gpu> OpenGpu();

// The first of the names that contains sarn_native_device, as it is written; empty when none does,
// which leaves the choice to the render interface.
std::string PreferredAdapter(const std::vector<std::string>& names);

}  // namespace sarn::native
