#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "native/backend/frame/frame_slot.h"
#include "render_interface/device.h"

namespace sarn::native {

// Measures the GPU time between pass boundaries (sarn_native_pass_gpu_times) and logs it by label
// once per statistics period; on a queue without timestamps it says so once and writes none.
// Render thread only.
class PassTimer {
 public:
  explicit PassTimer(rhi::RenderDevice& device) : device_(device) {}

  // Ask this before composing a label.
  bool timing() const { return timed_ != nullptr; }

  // The GPU time from here to the next stamp is charged to `label`. Does nothing unless timing().
  void PassStamp(rhi::RenderCommandList& list, std::string_view label);

  void StartFrame(rhi::RenderCommandList& list, uint32_t slot);
  // Outside a render pass.
  void FinishFrame(rhi::RenderCommandList& list);
  // After the slot's fence.
  void Collect(uint32_t slot);

 private:
  struct Stamps {
    std::unique_ptr<rhi::RenderQueryPool> pool;
    std::vector<std::string> labels;  // Label i belongs to query i.
  };
  struct Total {
    double milliseconds = 0;
    uint32_t passes = 0;
  };

  void LogTotals() const;

  rhi::RenderDevice& device_;
  std::array<Stamps, kFrameSlots> slots_;
  Stamps* timed_ = nullptr;
  std::map<std::string, Total> totals_;
  uint32_t timed_frames_ = 0;
  bool told_untimed_ = false;
};

}  // namespace sarn::native
