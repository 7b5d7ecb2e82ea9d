/*
 * Records a frame into two command lists and hands their execution to the submitter as jobs. Only
 * the present list carries the fence, so waiting for that one fence covers the end of the frame.
 * in_flight_ tells whether there is a fence to wait for, and present_job_ whose submission must
 * come first.
 */
#include "native/renderer/frame_submission.h"

#include <utility>

namespace sarn::native {
namespace {

// The values are also the query indices in the pool, and the last is its size.
enum Timestamp : uint32_t { kStart, kEnd, kTimestampCount };

}  // namespace

FrameSubmission::FrameSubmission(rhi::RenderDevice& device, rhi::RenderCommandQueue& queue,
                                 Submitter& submitter)
    : queue_(queue),
      submitter_(submitter),
      frame_list_(queue.createCommandList()),
      present_list_(queue.createCommandList()),
      fence_(device.createCommandFence()),
      timestamps_(device.getCapabilities().timestamps ? device.createQueryPool(kTimestampCount)
                                                      : nullptr) {}

rhi::RenderCommandList& FrameSubmission::BeginFrameList() {
  frame_list_->begin();
  if (timestamps_) {
    // Queries must be reset before they are written again, and the pool is reused for each frame
    // of this object.
    frame_list_->resetQueryPool(timestamps_.get(), 0, kTimestampCount);
    frame_list_->writeTimestamp(timestamps_.get(), kStart);
  }
  return *frame_list_;
}

void FrameSubmission::SubmitFrameList() {
  if (timestamps_) frame_list_->writeTimestamp(timestamps_.get(), kEnd);
  frame_list_->end();
  submitter_.Push([this] { queue_.execute(frame_list_.get()); });
}

rhi::RenderCommandList& FrameSubmission::BeginPresentList() {
  present_list_->begin();
  return *present_list_;
}

void FrameSubmission::SubmitPresentList(Screen& screen, const std::optional<Screen::Image>& image) {
  present_list_->end();
  in_flight_ = true;
  if (!image) {
    // The fence is signalled here as well, so Wait needs no case for a frame without an image.
    present_job_ = submitter_.Push([this] { queue_.execute(present_list_.get(), fence_.get()); });
    return;
  }
  // The image is copied into the job, which may run after the caller's optional is gone. The
  // screen is held by reference and must outlive the job.
  present_job_ = submitter_.Push([this, &screen, image = *image]() mutable {
    const rhi::RenderCommandList* list = present_list_.get();
    queue_.executeCommandLists(&list, 1, &image.acquired, 1, &image.drawn, 1, fence_.get());
    screen.Present(image);
  });
}

bool FrameSubmission::Wait() {
  // Clearing the flag makes a second Wait return false at once.
  if (!std::exchange(in_flight_, false)) return false;
  WaitForPresent();  // A fence must not be waited for while it is being submitted.
  queue_.waitForCommandFence(fence_.get());
  return true;
}

std::optional<GpuSpan> FrameSubmission::ReadTimestamps() {
  if (!rhi::IsValid(timestamps_.get())) return std::nullopt;
  timestamps_->queryResults();
  return GpuSpan{timestamps_->getResults()[kStart], timestamps_->getResults()[kEnd]};
}

}  // namespace sarn::native
