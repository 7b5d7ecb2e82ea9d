#pragma once

#include <atomic>
#include <cstdint>

#include "base/clock.h"
#include "native/capture/collapse_detector.h"
#include "native/capture/command_buffers.h"
#include "native/capture/device_shadow.h"
#include "native/capture/draw_recorder.h"
#include "native/capture/fence_coupling.h"
#include "native/capture/fence_word.h"
#include "native/capture/layout_probes.h"
#include "native/capture/pm4_scan.h"
#include "native/capture/query_tracker.h"
#include "native/capture/renderer_link.h"
#include "native/capture/shader_diagnostics.h"
#include "native/capture/shader_registry.h"
#include "native/capture/target_commands.h"
#include "native/capture/user_draws.h"

namespace sarn::native {

// Records the game's Direct3D calls into one packet per frame and hands it to a renderer. Nothing
// is recorded while sarn_native is "off". Calls belong to the game's Direct3D thread unless said
// otherwise, and come before the game's own implementation unless named "After".
class Capture final : public CaptureFeedback {
 public:
  Capture(ShaderRegistry::ConstantAnalyzer analyzer, Clock& clock);

  // Any thread. Without a consumer, packets are discarded.
  void Attach(PacketConsumer* consumer) { consumer_.store(consumer); }

  DeviceShadow& shadow() { return shadow_; }
  RegisterChangeProbe& register_probe() { return register_probe_; }

  void OnDraw(const GuestDevice& device, const DrawCall& call);
  void AfterBeginVertices(const GuestDevice& device, const DrawCall& call, const UserData& data);
  void OnEndVertices() { user_draw_.Complete(packet_); }
  // The call that ends this draw is not hooked, so its data is taken at the next captured command.
  void AfterBeginIndexedVertices(const GuestDevice& device, const DrawCall& call,
                                 const UserData& data);
  void OnClear(const GuestDevice& device);
  void AfterClear(const GuestDevice& device, const ClearCall& call);
  void OnResolve(const GuestDevice& device, const ResolveCall& call);
  void OnQueryIssue(const GuestSpace& memory, uint32_t query, uint32_t flags);
  // `ring_before` is the device's ring pointer before the run.
  void AfterCommandBufferRun(const GuestDevice& device, uint32_t ring_before);
  void OnSwap(uint32_t front_buffer);

  // Any guest thread.
  void AfterCreateShader(const GuestSpace& memory, ShaderStage stage, uint32_t container,
                         uint32_t object);
  QueryAnswer AnswerQuery(uint32_t query) { return queries_.Answer(query, frame_.load()); }

  // The command processor's thread.
  FenceWord& fence_word() { return fence_word_; }
  void OnProcessorSwap(const PhysicalMemory& memory);

  void ApplyFenceCopies(FramePacket& packet) override { fences_.ApplyFenceCopies(packet); }
  void DrawsRecorded(uint32_t count) override { fences_.DrawsRecorded(count); }
  void FenceCopiesRecorded(uint64_t frame) override { fences_.FenceCopiesRecorded(frame); }
  void PublishQueryResult(uint32_t query, uint32_t serial, uint64_t samples) override {
    queries_.Publish(query, serial, samples);
  }

 private:
  // Every captured command begins here; false when it is not to be recorded.
  bool BeginCommand();
  DrawCommand* RecordDraw(const GuestDevice& device, const DrawCall& call);
  void ProtectGeometry(const GuestDevice& device, DrawCommand& draw);
  void QueueFenceCopy(const GuestDevice& device, uint32_t index, const DrawCommand& draw,
                      uint32_t unread_streams);
  void LogStatistics();
  void LogPacketSizes();
  void HandOver();
  void Discard(uint64_t frame);

  std::atomic<PacketConsumer*> consumer_ = nullptr;
  std::atomic<uint64_t> frame_ = 0;  // The number that packet_ will carry.
  FramePacket packet_;
  uint32_t largest_arena_ = 0;
  size_t most_draws_ = 0;

  DeviceShadow shadow_;
  ShaderRegistry shaders_;
  DrawRecorder draws_{shadow_, shaders_};
  OpenUserDraw user_draw_;
  OpenUserDraw indexed_user_draw_;
  ClearRecorder clears_;
  QueryTracker queries_;
  CommandBuffers command_buffers_;
  FenceCoupling fences_;
  FenceWord fence_word_{fences_};
  uint32_t fence_address_word_ = 0;  // The device's word that gave fence_word_ its address.

  ShaderDiagnostics shader_diagnostics_;
  LayoutProbe layout_probe_{shadow_, shaders_};
  RegisterChangeProbe register_probe_;
  pm4scan::Scanner pm4_scanner_{shadow_, shaders_};
  CollapseDetector collapse_;
};

}  // namespace sarn::native
