#pragma once

#include <string_view>

#include "native/backend/frame/diag_mode.h"
#include "native/backend/frame/frame.h"
#include "native/packet/frame_packet.h"

namespace sarn::native {

struct PreparedDraw;
struct ResolvedShape;
struct ResolvedTexture;
struct ResolvePlan;

// Where diagnostics hang on the recording of a frame, so that an ordinary frame pays for them with
// a test of Frame::observer and nothing else. Render thread only.
class FrameObserver {
 public:
  virtual ~FrameObserver() = default;

  // Before every frame's first command. To be told of the rest, the observer enters itself as
  // frame.observer; it sets frame.dumping too when it dumps the frame.
  virtual void StartFrame(Frame& frame, const FramePacket& packet, bool dump_requested) = 0;
  // After the GPU work of a frame that it dumps.
  virtual void WriteDump() = 0;

  // A dropped draw is not counted as skipped.
  virtual bool Drops(const DrawCommand& draw) = 0;
  // Asked for draws with colour targets.
  virtual DiagMode DiagFor(const DrawCommand& draw) = 0;

  // Nothing of the draw is bound yet, so the observer may record commands of its own.
  virtual void OnDrawPrepared(Frame& frame, const PreparedDraw& draw) = 0;
  virtual void OnDrawRecorded(Frame& frame, const PreparedDraw& draw) = 0;
  virtual void OnClear(Frame& frame, const ClearCommand& clear, xenos_regs::RegisterImage regs) = 0;
  // The destination has no such level or face.
  virtual void OnResolveSkipped(Frame& frame, const ResolveCommand& resolve,
                                const ResolvedShape& destination) = 0;
  // Before and after the copy; the source is cleared only later. The observer may record commands.
  virtual void BeforeResolve(Frame& frame, const ResolvePlan& plan) = 0;
  virtual void AfterResolve(Frame& frame, const ResolvePlan& plan) = 0;
  virtual void OnDepthPack(Frame& frame, ResolvedTexture& pack) = 0;
  // The buffer has just received the resolve of that address in guest layout, and may be copied.
  virtual void OnResolvedMemory(Frame& frame, uint32_t address, const rhi::RenderBuffer& buffer,
                                uint64_t bytes) = 0;
  virtual void OnQuery(const QueryCommand& query) = 0;
  // The texture is ready for sampling.
  virtual void OnPresented(Frame& frame, const ResolvedTexture& texture) = 0;
};

}  // namespace sarn::native
