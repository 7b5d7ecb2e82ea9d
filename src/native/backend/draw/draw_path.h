#pragma once

#include <vector>

#include "native/backend/draw/draw_log.h"
#include "native/backend/draw/lost_draws.h"
#include "native/backend/draw/phase_clock.h"
#include "native/backend/draw/prepared_draw.h"
#include "native/backend/draw/texture_slots.h"
#include "native/backend/frame/draw_note.h"
#include "native/backend/geometry/draw_geometry.h"
#include "native/backend/pipelines/pipeline_key.h"
#include "native/backend/targets/edram.h"

namespace sarn::native {

class PipelineCache;
class RenderPasses;
class ShaderLibrary;

// Turns one guest draw into at most one host draw. Everything is prepared before anything is bound,
// so a draw that cannot be drawn is dropped whole and counted as skipped. Render thread only.
class DrawPath {
 public:
  DrawPath(const DeviceObjects& objects, RenderPasses& passes, Edram& edram,
           MemoryImages& memory_images, TextureLookup& textures, SamplerCache& samplers,
           ShaderLibrary& shaders, PipelineCache& pipelines, DrawGeometryBuilder& geometry,
           LostDraws& lost);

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
  // Whether the pipeline found for an earlier draw serves this one, as far as cheaply known.
  bool PipelineHolds(const Frame& frame, const PreparedDraw& draw, PipelineOptions options) const;
  static uint32_t PipelineModes(PipelineOptions options, DiagMode diag_mode = DiagMode::kOff);
  bool Record(Frame& frame, PreparedDraw& draw);

  bool ChooseTargets(Frame& frame, const PreparedDraw& draw, double far_pin);
  void SetAreaShaderState(Frame& frame, PreparedDraw& draw);
  const rhi::RenderRect& HostScissor(Frame& frame, const PreparedDraw& draw);

  void BindState(Frame& frame, const PreparedDraw& draw);
  void BindGeometryAndDraw(Frame& frame, const DrawCall& call) const;

  const DeviceObjects& objects_;
  RenderPasses& passes_;
  Edram& edram_;
  MemoryImages& memory_images_;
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

  // What earlier draws found, for the draws after them while its inputs stay the same. Those that
  // come from registers hold while frame.bound.registers says so.
  struct FoundShaders {
    uint64_t vertex_hash = 0;
    uint64_t pixel_hash = 0;
    GuestModule vertex;
    GuestModule pixel;
    bool valid = false;
  };
  struct ChosenTargets {
    double far_pin = 0;
    SelectedTargets targets;
    DrawArea area;
    rhi::RenderViewport viewport;
  };
  struct HostRect {
    bool scissor_enabled = false;
    rhi::RenderRect rect;
  };
  // What decides a draw's pipeline besides the registers, without padding, to be compared whole.
  // The targets stand for their formats and sample counts, which they never change.
  struct PipelineInputs {
    uint64_t vertex_hash;
    uint64_t pixel_hash;
    const rhi::RenderShader* vertex_shader;
    const rhi::RenderShader* pixel_shader;
    uint64_t layout_key;
    std::array<const RenderTarget*, xenos_regs::kColorTargets> colors;
    const RenderTarget* depth;
    uint32_t pass_colors;
    uint32_t drawn_colors;
    uint32_t primitive;
    uint32_t flags;
    uint32_t topology;
    uint32_t modes;  // Shader variants, diagnostic mode and pipeline options.
  };
  struct FoundPipeline {
    PipelineInputs inputs = {};
    const rhi::RenderPipeline* pipeline = nullptr;
  };
  FoundShaders shaders_found_;
  bool targets_kept_ = false;  // This draw's are those of targets_chosen_, unchanged.
  // pipeline_found_ was found with shaders_found_ and targets_chosen_ as they are. Looking either
  // up clears it, also for a draw that is then lost before it finds its pipeline.
  bool pipeline_fits_kept_ = false;
  // The viewports and scissors bound are those of targets_chosen_ and scissor_.
  bool viewport_bound_ = false;
  ChosenTargets targets_chosen_;
  HostRect scissor_;
  FoundPipeline pipeline_found_;

  PhaseClock clock_;
  DrawLog log_;
  bool taking_notes_ = false;
  std::vector<DrawNote> notes_;
};

}  // namespace sarn::native
