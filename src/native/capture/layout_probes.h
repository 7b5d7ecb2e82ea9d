// Two probes that show where the game keeps its state. They only log. Game's Direct3D thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "native/capture/cvars.h"
#include "native/capture/device_shadow.h"
#include "native/capture/guest_device.h"
#include "native/capture/shader_registry.h"

namespace sarn::native {

// Logs the objects behind the first draws of the frame named by sarn_native_layout_probe.
class LayoutProbe {
 public:
  LayoutProbe(const DeviceShadow& shadow, const ShaderRegistry& shaders)
      : shadow_(shadow), shaders_(shaders) {}

  // Costs a draw no more than one look at the cvar while nothing is to be logged.
  void OnDraw(const char* name, const GuestDevice& device, uint64_t frame) {
    const int32_t wanted = SARN_GET(sarn_native_layout_probe);
    if (wanted > 0 && frame == static_cast<uint64_t>(wanted) && logged_ < kProbedDraws) {
      Log(name, device);
    }
  }

 private:
  static constexpr uint32_t kProbedDraws = 6;

  void Log(const char* name, const GuestDevice& device);

  const DeviceShadow& shadow_;
  const ShaderRegistry& shaders_;
  uint32_t logged_ = 0;
};

// Counts the registers that the game's own indexed draw changes, over the first 12000 of them.
class RegisterChangeProbe {
 public:
  // Inline: after the first draws they cost a draw no more than one compare each.
  void BeforeDraw(const GuestDevice& device) {
    if (draws_ != kWatchedDraws) Keep(device);
  }
  void AfterDraw(const GuestDevice& device) {
    if (draws_ != kWatchedDraws) Count(device);
  }

 private:
  static constexpr uint32_t kDrawsPerReport = 2000;
  static constexpr uint32_t kWatchedDraws = 6 * kDrawsPerReport;

  void Keep(const GuestDevice& device);
  void Count(const GuestDevice& device);
  void Report();

  std::array<uint8_t, xenos_regs::kImageBytes> before_{};
  std::array<uint32_t, xenos_regs::kImageBytes / 4> changes_{};  // By word of the image.
  uint32_t draws_ = 0;
};

}  // namespace sarn::native
