#pragma once

#include <memory>
#include <optional>

#include "native/renderer/frame_statistics.h"
#include "native/renderer/screen.h"
#include "native/renderer/submitter.h"
#include "render_interface/device.h"

namespace sarn::native {

// The GPU objects of one frame in flight. A frame has two lists, so that the GPU starts on the
// game's work while the image for the window is still being acquired. Render thread only.
//
//   BeginFrameList, SubmitFrameList, BeginPresentList, SubmitPresentList, and later Wait.
class FrameSubmission {
 public:
  FrameSubmission(rhi::RenderDevice& device, rhi::RenderCommandQueue& queue, Submitter& submitter);

  rhi::RenderCommandList& BeginFrameList();
  void SubmitFrameList();

  rhi::RenderCommandList& BeginPresentList();
  // Without an image nothing is presented, and the frame still ends like any other.
  void SubmitPresentList(Screen& screen, const std::optional<Screen::Image>& image);

  // Until the present list has been submitted and its image handed to the window.
  void WaitForPresent() { submitter_.WaitFor(present_job_); }
  // Until the GPU has finished the frame. False when the slot holds none.
  bool Wait();
  // Of the frame that was waited for. None on a queue without timestamps.
  std::optional<GpuSpan> ReadTimestamps();

 private:
  rhi::RenderCommandQueue& queue_;
  Submitter& submitter_;
  std::unique_ptr<rhi::RenderCommandList> frame_list_;
  std::unique_ptr<rhi::RenderCommandList> present_list_;
  std::unique_ptr<rhi::RenderCommandFence> fence_;
  std::unique_ptr<rhi::RenderQueryPool> timestamps_;
  Submitter::Ticket present_job_ = 0;
  bool in_flight_ = false;
};

}  // namespace sarn::native
