/*
 * Opens Vulkan in a fixed order: render interface switches, interface, adapter choice, pipeline
 * cache data, then the device. Either creation can fail, which is logged and ends in an empty
 * result.
 */
#include "native/renderer/gpu.h"

#include "base/environment.h"
#include "base/log.h"
#include "native/renderer/cvars.h"
#include "native/renderer/pipeline_cache_file.h"
#include "platform/defaults.h"
#include "render_interface/switches.h"

namespace sarn::native {
namespace {

void LogDevice(const rhi::RenderDevice& device) {
  const rhi::RenderDeviceCapabilities& can = device.getCapabilities();
  SARN_LOG_INFO("[native] using {}", device.getDescription().name);
  SARN_LOG_INFO(
      "[native] device caps: geometry shader {}, descriptor indexing {}, scalar layout {}, buffer "
      "device address {}, present wait {}",
      can.geometryShader, can.descriptorIndexing, can.scalarBlockLayout, can.bufferDeviceAddress,
      can.presentWait);
}

}  // namespace

std::string PreferredAdapter(const std::vector<std::string>& names) {
  std::string chosen;
  for (const std::string& name : names) {
    // The loop goes on after a match so that every device name is logged; the empty test keeps the
    // first match.
    SARN_LOG_INFO("[native] Vulkan device: {}", name);
    if (chosen.empty() && name.find(SARN_GET(sarn_native_device)) != std::string::npos) {
      chosen = name;
    }
  }
  return chosen;
}

std::optional<Gpu> OpenGpu() {
  // Needs both the platform default and the environment variable; leaving the variable unset
  // counts as "0".
  rhi::g_colorInputAttachments = platform::kDefaults.offers_fetch_resolves &&
                                 EnvironmentValue("SARN_NATIVE_FETCH_RESOLVE").value_or("0") != "0";
  // Members are destroyed in reverse order, so the device goes before the interface that created
  // it.
  Gpu gpu = {.vulkan = rhi::CreateVulkanInterface()};
  if (!gpu.vulkan) {
    SARN_LOG_ERROR("[native] RHI Vulkan interface creation failed");
    return std::nullopt;
  }
  const std::string adapter = PreferredAdapter(gpu.vulkan->getDeviceNames());
  // Must come before createDevice, which is how the new device starts with the saved cache.
  rhi::SetVulkanPipelineCacheData(PipelineCacheFile::Load());
  gpu.device = gpu.vulkan->createDevice(adapter);
  if (!gpu.device) {
    SARN_LOG_ERROR("[native] RHI device creation failed");
    return std::nullopt;
  }
  LogDevice(*gpu.device);
  return gpu;
}

}  // namespace sarn::native
