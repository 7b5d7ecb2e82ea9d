#pragma once

#include <array>
#include <memory>
#include <optional>

#include "native/backend/deferred/deferred_list.h"
#include "native/renderer/ab_benchmark.h"
#include "native/renderer/command_files.h"
#include "native/renderer/compositor.h"
#include "native/renderer/dump_trigger.h"
#include "native/renderer/frame_grabber.h"
#include "native/renderer/frame_submission.h"
#include "native/renderer/pipeline_cache_file.h"

namespace sarn::native {

// Takes a packet through the backend to the window, with two frames in flight. Lives on the render
// thread, from the moment there is a device. Its destruction stops it, waits for the GPU and
// completes no frame.
class Presenter {
 public:
  // Applies the settings file on the way, before anything that depends on it.
  Presenter(rhi::RenderDevice& device, platform::Window& window, BackendClient& backend_client,
            Requests& requests, FrameStatistics& statistics, Clock& clock);
  ~Presenter();

  // While there is nothing to present to, the packet is left unrecorded.
  void Present(const FramePacket& packet);
  void ReportStatistics(uint64_t packets, uint64_t guest_frame, uint64_t dropped);
  // Nothing reaches the window from now on, not even the frames still being submitted. Any
  // thread.
  void Stop() { screen_.StopPresenting(); }

 private:
  bool StartBackend(rhi::RenderDevice& device);
  void PresentInSlot(const FramePacket& packet, uint32_t slot);
  void ServeCommands(uint64_t guest_frame);
  // The bindless index of the frame's image, if it has one.
  std::optional<uint32_t> Record(const FramePacket& packet, rhi::RenderCommandList& list,
                                 FrameTimes& times);
  std::optional<Screen::Image> Acquire(uint32_t slot, FrameTimes& times);
  void Account(uint64_t guest_frame, const FrameTimes& times);

  // Each waits for the GPU and completes what it has finished.
  void Retire(uint32_t slot);
  void RetireBoth();
  void FinishAtOnce(uint32_t slot);
  void Complete(uint32_t slot);

  double MillisecondsSince(Clock::TimePoint start) { return Milliseconds(clock_.Now() - start); }

  Requests& requests_;
  FrameStatistics& statistics_;
  Clock& clock_;
  const bool bypass_backend_;

  std::unique_ptr<rhi::RenderCommandQueue> queue_;
  Screen screen_;
  Submitter submitter_;
  std::array<FrameSubmission, kFrameSlots> slots_;
  uint32_t next_slot_ = 0;

  Backend backend_;
  const bool backend_ok_;
  std::unique_ptr<DeferredCommandList> deferred_;
  Compositor compositor_;

  AbBenchmark benchmark_;
  std::array<AbSide, kFrameSlots> slot_sides_;
  double last_record_ms_ = 0;
  FrameGrabber grabber_;
  DumpTrigger dump_trigger_;
  PipelineCacheFile cache_file_;
  CommandFiles command_files_;
};

}  // namespace sarn::native
