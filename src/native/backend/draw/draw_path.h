#pragma once

#include <vector>

#include "native/backend/draw/draw_log.h"
#include "native/backend/draw/lost_draws.h"
#include "native/backend/draw/phase_clock.h"
#include "native/backend/draw/prepared_draw.h"
#include "native/backend/draw/texture_slots.h"
#include "native/backend/frame/draw_note.h"
#include "native/backend/geometry/draw_geometry.h"

namespace sarn::native {

class PipelineCache;
class ShaderLibrary;
struct Resources;

// Turns one guest draw into at most one host draw. Everything is prepared before anything is bound,
// so a draw that cannot be drawn is dropped whole and counted as skipped. Render thread only.
class DrawPath {
 public:
  DrawPath(const DeviceObjects& objects, Resources& resources, ShaderLibrary& shaders,
           PipelineCache& pipelines, DrawGeometryBuilder& geometry, LostDraws& lost);

  void StartFrame(const FramePacket& packet);
  void Draw(Frame& frame, const FramePacket& packet, const DrawCommand& command);
  // After a resolve.
  void ForgetTextures() { texture_slots_.Forget(); }

  // One for each draw of the frame while sarn_native_flicker_catch is on.
  const std::vector<DrawNote>& notes() const { return notes_; }

 private:
  void DrawUnlessDropped(Frame& frame, const FramePacket& packet, const DrawCommand& command);
  bool TryDraw(Frame& frame, const FramePacket& packet, const DrawCommand& command);

  // The phases, in order. False loses the draw.
  bool Prepare(Frame& frame, PreparedDraw& draw);
  bool FindShaders(Frame& frame, PreparedDraw& draw);
  bool SelectTargets(Frame& frame, PreparedDraw& draw);
  bool BuildGeometry(Frame& frame, PreparedDraw& draw);
  bool FindPipeline(Frame& frame, PreparedDraw& draw);
  bool Record(Frame& frame, PreparedDraw& draw);

  void BindState(Frame& frame, const PreparedDraw& draw);
  void BindGeometryAndDraw(Frame& frame, const DrawCall& call) const;

  const DeviceObjects& objects_;
  Resources& resources_;
  ShaderLibrary& shaders_;
  PipelineCache& pipelines_;
  DrawGeometryBuilder& geometry_;
  LostDraws& lost_;

  // Kept from draw to draw: each phase rewrites only the fields that changed.
  XenosSharedConstants shared_;
  bool fetch_table_used_ = false;
  ShaderConstants constants_;
  TextureSlots texture_slots_;
  LayoutMemo layouts_;

  PhaseClock clock_;
  DrawLog log_;
  bool taking_notes_ = false;
  std::vector<DrawNote> notes_;
};

}  // namespace sarn::native
