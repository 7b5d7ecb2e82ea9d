#pragma once

#include <array>
#include <memory>

#include "native/backend/backend.h"
#include "native/backend/draw/draw_path.h"
#include "native/backend/frame/frame_observer.h"
#include "native/backend/held_frame.h"
#include "native/backend/overlays/overlays.h"
#include "native/backend/pipelines/pipeline_cache.h"
#include "native/backend/pipelines/shader_library.h"
#include "native/backend/resources.h"
#include "native/backend/targets/occlusion_queries.h"

namespace sarn::native {

// Owns the backend's components and calls them in the order of a frame.
class Backend::Impl {
 public:
  // Null when the device cannot run the backend.
  static std::unique_ptr<Impl> Create(rhi::RenderDevice& device, BackendClient& client,
                                      bool compile_shaders);

  void BeginFrame(uint32_t slot);
  // The image to present, or null.
  const Image* Execute(const FramePacket& packet, rhi::RenderCommandList& list,
                       bool dump_requested);
  void FrameComplete(uint32_t slot);
  void WriteDump();

  // For the overlays of the frame that was executed last.
  Frame FrameOn(rhi::RenderCommandList& list);
  Overlays& overlays() { return overlays_; }

  bool dumping() const { return dumping_; }
  const FrameStats& stats() const { return stats_; }
  const std::vector<DrawNote>& notes() const { return draws_.notes(); }

 private:
  Impl(std::unique_ptr<DeviceObjects> objects, BackendClient& client, bool compile_shaders);

  void StartFrame(Frame& frame, const FramePacket& packet, bool dump_requested);
  void ExecuteCommand(Frame& frame, const FramePacket& packet, const Command& command);
  void FinishFrame(Frame& frame, const FramePacket& packet);
  const Image* Present(Frame& frame, const FramePacket& packet, bool lost_draws);

  void LogPeriod();
  void LogCaches() const;
  void LogReplay(uint64_t guest_frame) const;

  BackendClient& client_;
  const std::unique_ptr<DeviceObjects> objects_;

  uint64_t frame_number_ = 0;
  uint32_t slot_ = 0;
  FrameSettings settings_;
  bool dumping_ = false;
  FrameStats stats_;
  PeriodStats period_;
  BoundState bound_;
  PassLog pass_log_;
  PassTimer pass_timer_;

  Resources resources_;
  // After what it retires from, so that a retired framebuffer goes before the targets it names.
  std::array<FrameSlot, kFrameSlots> slots_;
  ShaderLibrary shaders_;
  PipelineCache pipelines_;
  DrawGeometryBuilder geometry_;
  LostDraws lost_draws_;
  DrawPath draws_;
  OcclusionQueries queries_;
  HeldFrame held_frame_;
  Overlays overlays_;
  const std::unique_ptr<FrameObserver> diagnostics_;
};

}  // namespace sarn::native
