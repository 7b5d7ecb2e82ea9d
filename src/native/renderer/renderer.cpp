/*
 * Runs the render thread: Submit() queues packets, and the thread takes them out, presents them
 * and tells capture when a frame's memory is no longer being read. The first Submit() starts the
 * thread, which opens the window, then the GPU, and loops until the queue is closed. A failed
 * start, the thread's own end and Stop() each close the queue and stop the pacer, so that the game
 * is not left waiting for a renderer that has ended.
 */
#include "native/renderer/renderer.h"

#include <utility>

#include "base/log.h"
#include "base/paths.h"
#include "native/backend/pipelines/shader_compiler.h"
#include "native/packet/native_mode.h"
#include "native/renderer/backend_link.h"
#include "native/renderer/cvars.h"
#include "native/renderer/frame_validator.h"
#include "native/renderer/gpu.h"
#include "native/renderer/presenter.h"
#include "platform/system.h"
#include "platform/threads.h"

namespace sarn::native {
namespace {

bool HasSpirv(const std::string& shader_name) {
  return Backend::SpirvListed(shader_name + ".spv") || ShaderOnDisk(shader_name);
}

}  // namespace

Renderer::Renderer(CaptureFeedback& capture, std::unique_ptr<platform::Window> window, Clock& clock)
    : capture_(capture),
      clock_(clock),
      pacer_(packets_, clock),
      input_(requests_),
      window_(std::move(window)) {}

// Stop() may begin between StartOnce() and Push(), which is why the mutex is taken a second time
// after a refusal.
bool Renderer::Submit(FramePacket&& packet) {
  StartOnce();
  if (packets_.Push(std::move(packet))) return true;
  // A refusal lets the game reuse the memory of earlier frames too, so wait out a Stop() that is
  // still letting one of them finish.
  const std::lock_guard lock(thread_mutex_);
  return false;
}

void Renderer::OnShaderCreated(std::span<const uint8_t> container, uint64_t hash,
                               ShaderStage stage) {
  // The qualifier is needed: inside the class the bare name would find this method and not the
  // free function.
  native::OnShaderCreated(container.data(), container.size(), hash, stage == ShaderStage::kPixel);
}

void Renderer::StartOnce() {
  const std::lock_guard lock(thread_mutex_);
  // Cleared by the first call and by Stop(), so a failed start is not tried again and a packet
  // that comes after Stop() starts nothing.
  if (!std::exchange(may_start_, false)) return;
  try {
    thread_ = Worker("sarn render", [this](std::stop_token stop) { ThreadMain(stop); });
  } catch (const std::system_error& error) {
    SARN_LOG_ERROR("[native] the render thread did not start: {}", error.what());
    packets_.Close();
    pacer_.Stop();
  }
}

// The mutex is held across the join, so nothing on the render thread may take it. The destructor
// calls this again after an explicit Stop(), so each step has to bear repeating.
void Renderer::Stop() {
  const std::lock_guard lock(thread_mutex_);
  may_start_ = false;
  const std::optional<uint64_t> dropped = packets_.Close();
  pacer_.Stop();
  // The join precedes the release of the window, which the presenter uses until the thread ends.
  thread_.Stop();
  window_.reset();
  // Only now: this also releases the earlier frame that the render thread was still reading.
  if (dropped) capture_.FenceCopiesRecorded(*dropped);
}

void Renderer::ThreadMain(std::stop_token stop) {
  platform::PinToUpperProcessors();
  platform::KeepStandardError(LogPath("stderr.txt"));
  if (OpenWindow(std::move(stop))) {
    // The GPU outlives RunFrames(), and with it the presenter, and is released before the
    // remaining packets are refused.
    if (const std::optional<Gpu> gpu = OpenGpu()) RunFrames(*gpu->device);
  }
  RefusePackets();
}

bool Renderer::OpenWindow(std::stop_token stop) {
  const platform::WindowOptions options = {.replaces_sdk_window = ModeIsOn(),
                                           .hidden = SARN_GET(sarn_native_hidden)};
  std::string error;
  const bool opened = window_->Open(options, input_, std::move(stop), error);
  // Message and result are looked at separately: a window that fails to open without a message
  // ends the thread with nothing logged here.
  if (!error.empty()) SARN_LOG_ERROR("[native] {}", error);
  return opened;
}

void Renderer::RunFrames(rhi::RenderDevice& device) {
  BackendLink link(capture_);
  FrameStatistics statistics;
  FrameValidator validator({HasSpirv, CompileGeneration});
  Presenter presenter(device, *window_, link, requests_, statistics, clock_);
  for (uint64_t count = 1;; ++count) {
    pacer_.AwaitingPacket();
    const Clock::TimePoint idle_since = clock_.Now();
    std::optional<FramePacket> packet = packets_.Pop();
    if (!packet) return;
    statistics.AddIdle(Milliseconds(clock_.Now() - idle_since));

    // Read now because Recycle() takes the packet before the number is used for the statistics.
    const uint64_t frame = packet->frame;
    pacer_.Recording(frame);
    capture_.ApplyFenceCopies(*packet);
    validator.Validate(*packet);
    presenter.Present(*packet);
    // Follows Present() even when nothing was shown. Told any earlier, the game could reuse memory
    // that is still being read.
    capture_.FenceCopiesRecorded(frame);
    pacer_.Recorded();

    packets_.Recycle(std::move(*packet));
    if (count % kStatisticsPeriod == 0) {
      presenter.ReportStatistics(count, frame, packets_.dropped());
    }
  }
}

// The thread's own counterpart of Stop(). Dropped frames can be reported at once, since
// RunFrames() is over and no earlier frame is being read.
void Renderer::RefusePackets() {
  pacer_.Stop();
  if (const std::optional<uint64_t> dropped = packets_.Close()) {
    capture_.FenceCopiesRecorded(*dropped);
  }
}

}  // namespace sarn::native
