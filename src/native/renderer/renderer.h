#pragma once

#include <memory>
#include <mutex>

#include "base/clock.h"
#include "base/worker.h"
#include "native/capture/renderer_link.h"
#include "native/renderer/packet_queue.h"
#include "native/renderer/swap_pacer.h"
#include "native/renderer/user_input.h"
#include "platform/window.h"
#include "render_interface/device.h"

namespace sarn::native {

// The native renderer: takes capture's packets and presents them from a thread of its own, which
// starts with the first packet and owns everything that touches the GPU.
//
// Without a window or a device the thread logs why and ends. The renderer is then stopped for good:
// it drops packets and makes nobody wait, and the game runs on.
class Renderer final : public PacketConsumer {
 public:
  // The window may deliver input until the process ends, and the renderer must be there for it.
  Renderer(CaptureFeedback& capture, std::unique_ptr<platform::Window> window, Clock& clock);
  ~Renderer() override { Stop(); }

  void NoteGuestSwap(uint64_t frame) override { pacer_.NoteGuestSwap(frame); }
  bool Submit(FramePacket&& packet) override;
  FramePacket TakeSpare() override { return packets_.TakeSpare(); }
  void WaitForGuestSwap() override { pacer_.WaitForGuestSwap(); }
  void OnShaderCreated(std::span<const uint8_t> container, uint64_t hash,
                       ShaderStage stage) override;

  // Lets the frame under way finish, drops the queued ones, joins every thread and releases the
  // GPU. Afterwards nothing touches guest memory or the window. Any thread but the render thread.
  void Stop();

 private:
  void StartOnce();
  void ThreadMain(std::stop_token stop);
  bool OpenWindow(std::stop_token stop);
  void RunFrames(rhi::RenderDevice& device);
  void RefusePackets();

  CaptureFeedback& capture_;
  Clock& clock_;
  PacketQueue packets_;
  SwapPacer pacer_;
  Requests requests_;
  UserInput input_;
  std::unique_ptr<platform::Window> window_;

  std::mutex thread_mutex_;
  bool may_start_ = true;
  Worker thread_;
};

}  // namespace sarn::native
