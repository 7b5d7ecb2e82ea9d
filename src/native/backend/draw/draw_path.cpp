/*
 * Turns the draw commands of a frame packet into host commands. Draw() passes each command on to
 * TryDraw(), which fills a PreparedDraw step by step in Prepare() and then lets Record() bind and
 * issue it. To save work, results of the last draw are kept, and the RegisterWatch in frame.bound
 * tells whether the registers they came from still match; inputs that are not registers, such as
 * cvars, are compared beside it. A step that fails makes the draw count as skipped. StartFrame()
 * has to run before the first draw of a frame.
 */
#include "native/backend/draw/draw_path.h"

#include <cstring>
#include <type_traits>
#include <utility>

#include "native/backend/draw/draw_audit.h"
#include "native/backend/frame/cvars.h"
#include "native/backend/frame/frame_observer.h"
#include "native/backend/pipelines/pipeline_cache.h"
#include "native/backend/pipelines/shader_library.h"
#include "native/backend/pipelines/spirv_folder.h"
#include "native/backend/targets/render_passes.h"

namespace sarn::native {
namespace {

// The game redraws its depth buffer after using that part of EDRAM for something else. Host depth
// targets keep their contents.
bool IsDepthRestore(const DrawCommand& draw) {
  return draw.ps_hash == 0xF1490AFF1455E54F && draw.vs_hash == 0x5A4385B7FE6CD154 &&
         SARN_GET(sarn_native_skip_depth_restore);
}

bool HasVertices(const DrawCommand& draw) {
  return draw.count != 0 && draw.element_count > 0 &&
         std::cmp_less_equal(draw.element_count, kMaxVertexElements);
}

// A depth-only draw can stay in the pass that is open on its depth target.
TargetSet PassFor(const TargetSet& targets, const TargetSet& current) {
  // Staying avoids a change of pass. It needs the same depth target and sample count, and the
  // color count of the open pass is tested before its first color is read.
  const bool stays = targets.color_count == 0 && current.color_count != 0 &&
                     current.depth == targets.depth &&
                     current.colors[0]->surface.msaa == targets.depth->surface.msaa &&
                     SARN_GET(sarn_native_colorless);
  return stays ? current : targets;
}

DrawArea AreaOf(const SelectedTargets& targets) {
  const RenderTarget& base = *targets.Base();
  return {.width = base.width,
          .height = base.rows,
          .aliased = targets.aliased,
          .scale = base.scale,
          .multisampled = base.IsMultisampled(),
          .is_color = targets.color_count != 0};
}

// The formats are those of the pass, not of the draw, since the pipeline runs inside that pass. A
// draw with no color targets that stays in a pass with two colors gets both formats, and colorless
// is set because 2 differs from 0.
PipelineTargets TargetFormats(const PreparedDraw& draw) {
  const TargetSet& pass = draw.pass;
  PipelineTargets formats = {.color_count = pass.color_count,
                             .msaa_code = pass.Base()->surface.msaa,
                             .colorless = pass.color_count != draw.targets.color_count};
  for (uint32_t i = 0; i < pass.color_count; ++i) formats.color_formats[i] = pass.colors[i]->format;
  if (pass.depth) formats.depth_format = pass.depth->format;
  return formats;
}

uint32_t PipelineFlags(const PreparedDraw& draw) {
  return (draw.registers.Alpha().AlphaTest() ? kPipelineAlphaTest : 0) |
         (draw.area.scale != 1 ? kPipelineScaledTarget : 0);
}

// Both cvars are read for every draw with a depth target in its pass, so a change shows at the
// next one; a value of 1 leaves the bias as it is.
DepthBias TunedDepthBias(const PreparedDraw& draw) {
  const DepthBias bias = PolygonOffset(draw.registers, draw.command.primitive);
  return {bias.constant * static_cast<float>(SARN_GET(sarn_native_depth_bias_scale)),
          bias.slope * static_cast<float>(SARN_GET(sarn_native_depth_slope_scale))};
}

}  // namespace

DrawPath::DrawPath(const DeviceObjects& objects, RenderPasses& passes, Edram& edram,
                   MemoryImages& memory_images, TextureLookup& textures, SamplerCache& samplers,
                   ShaderLibrary& shaders, PipelineCache& pipelines, DrawGeometryBuilder& geometry,
                   LostDraws& lost)
    : objects_(objects),
      passes_(passes),
      edram_(edram),
      memory_images_(memory_images),
      shaders_(shaders),
      pipelines_(pipelines),
      geometry_(geometry),
      lost_(lost),
      constants_(objects.device),
      texture_slots_(textures, samplers) {}

// Forgetting the shaders also clears pipeline_fits_kept_ at the first lookup that follows. The
// flicker cvar is read once per frame, so notes_ describes all of the draws passed to Draw() in
// that frame or none.
void DrawPath::StartFrame(const FramePacket& packet) {
  shaders_found_.valid = false;
  constants_.StartFrame();
  texture_slots_.Forget();
  clock_.StartFrame(packet.frame);
  log_.StartFrame();
  taking_notes_ = SARN_GET(sarn_native_flicker_catch);
  notes_.clear();
}

void DrawPath::Draw(Frame& frame, const FramePacket& packet, const DrawCommand& command) {
  if (!taking_notes_) return DrawUnlessDropped(frame, packet, command);
  // The counters are copied, as the note needs their values from before the draw. A dropped draw
  // gets a note as well, with skipped false.
  const FrameStats before = frame.stats;
  DrawUnlessDropped(frame, packet, command);
  notes_.push_back(MakeDrawNote(packet, command, before, frame.stats));
}

void DrawPath::DrawUnlessDropped(Frame& frame, const FramePacket& packet,
                                 const DrawCommand& command) {
  clock_.StartDraw();
  CheckDrawData(frame, command);
  if (IsDepthRestore(command) || (frame.observer && frame.observer->Drops(command))) return;
  ++(TryDraw(frame, packet, command) ? frame.stats.draws : frame.stats.skipped);
}

bool DrawPath::TryDraw(Frame& frame, const FramePacket& packet, const DrawCommand& command) {
  const auto registers = packet.Bytes(command.regs_offset, xenos_regs::kImageBytes);
  const auto fetch_block = packet.Bytes(command.fetch_offset, kFetchBlockBytes);
  if (registers.empty() || fetch_block.empty() || !HasVertices(command)) return false;

  PreparedDraw draw = {packet, command, xenos_regs::RegisterImage(registers.data()),
                       fetch_block.data(), shared_};
  // A dump sees every result made afresh.
  if (frame.dumping) frame.bound.registers.Forget();
  // This has to come before Prepare(), whose steps ask Holds() whether their kept results still
  // fit the registers. A draw refused above leaves the watch as it was.
  frame.bound.registers.Compare(draw.registers);
  if (!Prepare(frame, draw)) return false;
  if (!frame.observer) return Record(frame, draw);

  frame.observer->OnDrawPrepared(frame, draw);
  if (!Record(frame, draw)) return false;
  frame.observer->OnDrawRecorded(frame, draw);
  return true;
}

// The order follows what each step needs: SetAreaShaderState() uses the area from SelectTargets(),
// BuildGeometry() uses the vertex shader's indirect_fetch, and FindPipeline() uses the shaders,
// pass, area and layout found before it.
bool DrawPath::Prepare(Frame& frame, PreparedDraw& draw) {
  PeriodStats::RecordTimes& times = frame.period.record_ms;
  if (!FindShaders(frame, draw) || !SelectTargets(frame, draw)) return false;
  clock_.Mark(times.setup);

  if (!constants_.Upload(frame, draw.packet, draw.command, draw.constants)) return false;
  SetAreaShaderState(frame, draw);
  clock_.Mark(times.constants);

  texture_slots_.Fill(frame, draw.fetch_block, draw.shared);
  clock_.Mark(times.textures);

  if (!BuildGeometry(frame, draw)) return false;
  clock_.Mark(times.streams);

  if (!FindPipeline(frame, draw)) return false;
  clock_.Mark(times.pipeline);
  return true;
}

bool DrawPath::FindShaders(Frame& frame, PreparedDraw& draw) {
  FoundShaders& found = shaders_found_;
  // Only the last pair is kept. For draws with pairs A, A, B, A, the first, third and fourth look
  // up their shaders and the second reuses them.
  if (found.valid && found.vertex_hash == draw.command.vs_hash &&
      found.pixel_hash == draw.command.ps_hash) {
    draw.vertex = found.vertex;
    draw.pixel = found.pixel;
  } else {
    draw.vertex = shaders_.Shader(draw.command.vs_hash, ShaderStage::kVertex, frame.stats);
    draw.pixel = shaders_.Shader(draw.command.ps_hash, ShaderStage::kPixel, frame.stats);
    // PipelineHolds() does not compare shaders, so a new lookup has to withdraw its shortcut.
    pipeline_fits_kept_ = false;
    // A shader found stays; one missing may come, and the penumbra shader has a variant by cvar.
    found = {draw.command.vs_hash, draw.command.ps_hash, draw.vertex, draw.pixel,
             draw.vertex.shader && !draw.pixel.Missing() && draw.pixel.hash != kPenumbraShaderHash};
  }
  if (!draw.vertex.shader) {
    lost_.NoteLost(LostDraws::Cause::kVertexShader, draw.command, draw.registers);
    return false;
  }
  // Without its pixel shader a draw still leaves its depth and stencil for those that follow.
  if (draw.pixel.Missing()) {
    lost_.NoteLost(LostDraws::Cause::kPixelShader, draw.command, draw.registers);
  }
  const std::optional<rhi::RenderPrimitiveTopology> topology = Topology(draw.command.primitive);
  if (topology) draw.topology = *topology;
  return topology.has_value();
}

bool DrawPath::SelectTargets(Frame& frame, PreparedDraw& draw) {
  // The scale is a cvar and not a register, so it is kept with the targets and compared
  // separately.
  const double far_pin = SARN_GET(sarn_native_farpin_scale);
  // Held targets were the last to be activated, with the formats of the same words: nothing
  // between two draws activates targets or notes formats without making the watch forget.
  targets_kept_ =
      frame.bound.registers.Holds(RegisterWatch::kTargets) && far_pin == targets_chosen_.far_pin;
  if (!targets_kept_ && !ChooseTargets(frame, draw, far_pin)) return false;
  const SelectedTargets& targets = targets_chosen_.targets;
  if (!targets_kept_) {
    for (uint32_t i = 0; i < targets.color_count; ++i) {
      targets.colors[i]->NoteDrawnAs(ColorFormat{draw.registers.Color(i).Format()});
    }
  }
  draw.targets = targets;
  // Worked out for every draw, even with kept targets, because the pass that is open may have
  // changed since the last one.
  draw.pass = PassFor(targets, passes_.bound());
  draw.area = targets_chosen_.area;
  draw.viewport = targets_chosen_.viewport;
  return true;
}

bool DrawPath::ChooseTargets(Frame& frame, const PreparedDraw& draw, double far_pin) {
  RegisterWatch& watch = frame.bound.registers;
  // Dropping comes first so that a failure below leaves nothing marked as held: if HostViewport()
  // gives no viewport, targets_chosen_ keeps its earlier contents, and the next draw chooses
  // again. Scissor and area state depend on the area as well as on registers, so they go with the
  // targets.
  watch.Drop(RegisterWatch::kTargets);
  watch.Drop(RegisterWatch::kScissor);
  watch.Drop(RegisterWatch::kAreaState);
  const rhi::RenderViewport guest_viewport = ScaleFarPin(Viewport(draw.registers), far_pin);
  const xenos_regs::DepthControl tests = draw.registers.DepthStencil();
  const SelectedTargets targets =
      edram_.ActiveTargets(frame, draw.registers, RowsCovered(guest_viewport),
                           tests.DepthEnable() || tests.StencilEnable());
  if (!targets.Base()) return false;
  const DrawArea area = AreaOf(targets);
  const auto viewport = HostViewport(guest_viewport, draw.registers, area);
  if (!viewport) return false;
  targets_chosen_ = {far_pin, targets, area, *viewport};
  viewport_bound_ = false;
  pipeline_fits_kept_ = false;
  watch.Keep(RegisterWatch::kTargets);
  return true;
}

void DrawPath::SetAreaShaderState(Frame& frame, PreparedDraw& draw) {
  SetDrawState(draw.registers, draw.shared);
  // The shared constants stay from draw to draw.
  RegisterWatch& watch = frame.bound.registers;
  if (watch.Holds(RegisterWatch::kAreaState)) return;
  SetAreaState(draw.registers, draw.area, draw.shared);
  watch.Keep(RegisterWatch::kAreaState);
}

bool DrawPath::BuildGeometry(Frame& frame, PreparedDraw& draw) {
  const DrawSources sources(draw.packet, draw.command, frame.memory, draw.vertex.indirect_fetch);
  draw.layout = &layouts_.Layout(draw.command.Elements());
  if (!geometry_.Build(frame, sources, *draw.layout, draw.call)) return false;

  // Clears the table only when the last draw to get this far filled it. From an unused table,
  // draws that are indirect, indirect, direct, direct clear it at the second and third: the second
  // so that no old entries mix with its own, the third so that none stay behind.
  if (std::exchange(fetch_table_used_, sources.indirect_fetch())) draw.shared.vertex_fetch = {};
  if (sources.indirect_fetch()) {
    draw.resolved_streams =
        FillVertexFetchTable(frame, sources, draw.call, memory_images_, draw.shared.vertex_fetch);
  }
  return true;
}

// Tests for the last pipeline without building a full PipelineInputs. The layout, primitive, pass
// and cvar modes are compared one by one because they can change while pipeline_fits_kept_ stays
// set. An observer rules the shortcut out, since it may choose another diag mode for each draw.
bool DrawPath::PipelineHolds(const Frame& frame, const PreparedDraw& draw,
                             PipelineOptions options) const {
  // The rest of PipelineInputs comes from the shaders and targets kept, and the registers.
  const PipelineInputs& found = pipeline_found_.inputs;
  return frame.bound.registers.Holds(RegisterWatch::kPipeline) && pipeline_fits_kept_ &&
         !frame.observer && found.layout_key == draw.layout->layout_key &&
         found.primitive == draw.command.primitive && found.depth == draw.pass.depth &&
         found.pass_colors == draw.pass.color_count && found.colors[0] == draw.pass.colors[0] &&
         found.colors[1] == draw.pass.colors[1] && found.colors[2] == draw.pass.colors[2] &&
         found.colors[3] == draw.pass.colors[3] && found.modes >> 2 == PipelineModes(options);
}

uint32_t DrawPath::PipelineModes(PipelineOptions options, DiagMode diag_mode) {
  // Bit 0 is depth clamp, bit 1 is lightvol_keep, and the diag mode starts at bit 2. Clamp alone
  // with a diag mode of value 1 gives 1 + 4 = 5. FindPipeline() shifts this left by two and puts
  // indirect_fetch and tiles_variant below it, so 5 with indirect_fetch becomes 21, and
  // PipelineHolds() gets 5 back by shifting 21 right by two.
  return uint32_t{options.depth_clamp} | uint32_t{options.lightvol_keep} << 1 |
         static_cast<uint32_t>(diag_mode) << 2;
}

bool DrawPath::FindPipeline(Frame& frame, PreparedDraw& draw) {
  const PipelineOptions options = PipelineOptions::FromCvars();
  if (PipelineHolds(frame, draw, options)) {
    draw.pipeline = pipeline_found_.pipeline;
    return true;
  }
  const bool diagnosed = frame.observer && draw.targets.color_count != 0;
  const DiagMode diag_mode = diagnosed ? frame.observer->DiagFor(draw.command) : DiagMode::kOff;
  const PipelineInputs inputs = {.vertex_hash = draw.vertex.hash,
                                 .pixel_hash = draw.pixel.hash,
                                 .vertex_shader = draw.vertex.shader,
                                 .pixel_shader = draw.pixel.shader,
                                 .layout_key = draw.layout->layout_key,
                                 .colors = {draw.pass.colors[0], draw.pass.colors[1],
                                            draw.pass.colors[2], draw.pass.colors[3]},
                                 .depth = draw.pass.depth,
                                 .pass_colors = draw.pass.color_count,
                                 .drawn_colors = draw.targets.color_count,
                                 .primitive = draw.command.primitive,
                                 .flags = PipelineFlags(draw),
                                 .topology = static_cast<uint32_t>(draw.topology),
                                 .modes = uint32_t{draw.vertex.indirect_fetch} |
                                          uint32_t{draw.pixel.tiles_variant} << 1 |
                                          PipelineModes(options, diag_mode) << 2};
  // The memcmp below compares raw bytes. Padding or a float member would let equal inputs differ,
  // so the build stops if one is added.
  static_assert(std::has_unique_object_representations_v<PipelineInputs>);
  RegisterWatch& watch = frame.bound.registers;
  // Catches draws that lost the shortcut but ended with the same inputs. A draw with the penumbra
  // shader is one, as FindShaders() looks its shaders up each time.
  if (watch.Holds(RegisterWatch::kPipeline) &&
      std::memcmp(&inputs, &pipeline_found_.inputs, sizeof inputs) == 0) {
    draw.pipeline = pipeline_found_.pipeline;
    pipeline_fits_kept_ = true;
    return true;
  }
  watch.Drop(RegisterWatch::kPipeline);
  const PipelineLookup lookup = pipelines_.Pipeline({.vertex = draw.vertex,
                                                     .pixel = draw.pixel,
                                                     .layout = *draw.layout,
                                                     .registers = draw.registers,
                                                     .targets = TargetFormats(draw),
                                                     .topology = draw.topology,
                                                     .primitive = draw.command.primitive,
                                                     .flags = inputs.flags,
                                                     .diag_mode = diag_mode},
                                                    frame.stats);
  // A known failure is not noted as lost here, but it too returns false. As the watch was dropped
  // above, nothing is reused and the next draw looks up again.
  if (!lookup.pipeline && !lookup.known_failure) {
    lost_.NoteLost(LostDraws::Cause::kPipeline, draw.command, draw.registers);
  }
  draw.pipeline = lookup.pipeline;
  if (!draw.pipeline) return false;
  // A pipeline that is ready stays so.
  pipeline_found_ = {inputs, draw.pipeline};
  pipeline_fits_kept_ = true;
  watch.Keep(RegisterWatch::kPipeline);
  return true;
}

bool DrawPath::Record(Frame& frame, PreparedDraw& draw) {
  if (!passes_.BindTargets(frame, draw.pass)) return false;
  log_.NoteDraw(frame, draw);
  BindState(frame, draw);
  BindGeometryAndDraw(frame, draw.call);
  // Copied this late because draw state, textures and the vertex fetch table each write to
  // draw.shared during Prepare(); a copy made along with the other constants would miss the later
  // ones.
  std::memcpy(draw.constants.shared.data, &draw.shared, sizeof(draw.shared));
  clock_.Mark(frame.period.record_ms.bind_and_draw);
  return true;
}

void DrawPath::BindState(Frame& frame, const PreparedDraw& draw) {
  frame.bound.BindGlobalSets(frame.list, objects_);
  frame.bound.SetPipeline(frame.list, draw.pipeline);
  if (draw.pass.depth) {
    const DepthBias bias = TunedDepthBias(draw);
    log_.NoteDepthBias(draw.command, bias);
    frame.bound.SetDepthBias(frame.list, bias);
  }
  constants_.Bind(frame.list, draw.constants);
  // This has to run before the viewport test, because a new scissor clears viewport_bound_. A
  // depth-only pass has zero colors and still gets one viewport; three colors get three.
  const rhi::RenderRect& scissor = HostScissor(frame, draw);
  const uint32_t viewports = std::max(draw.pass.color_count, 1u);
  // What the last draw bound holds while its targets and scissor do and no pass began since.
  if (!viewport_bound_ || !targets_kept_ || frame.bound.viewport_count() != viewports) {
    frame.bound.SetViewport(frame.list, draw.viewport, scissor, viewports);
    viewport_bound_ = true;
  }
}

const rhi::RenderRect& DrawPath::HostScissor(Frame& frame, const PreparedDraw& draw) {
  const bool enabled = SARN_GET(sarn_native_scissor);
  RegisterWatch& watch = frame.bound.registers;
  // The cvar is kept beside the rect because the watch covers registers. With the scissor off, the
  // rect is the bounds of the whole area, scaled like the guest's own.
  if (!watch.Holds(RegisterWatch::kScissor) || enabled != scissor_.scissor_enabled) {
    const rhi::RenderRect guest =
        enabled ? GuestScissor(draw.registers, draw.area) : draw.area.Bounds();
    scissor_ = {enabled, ScaleRect(guest, draw.area.scale)};
    viewport_bound_ = false;
    watch.Keep(RegisterWatch::kScissor);
  }
  return scissor_.rect;
}

void DrawPath::BindGeometryAndDraw(Frame& frame, const DrawCall& call) const {
  for (uint32_t stream = 0; stream < kMaxStreams; ++stream) {
    const rhi::RenderVertexBufferView& view = call.vertex_buffers[stream];
    if (view.buffer.ref) frame.bound.SetVertexBuffer(frame.list, stream, view);
  }
  frame.bound.SetVertexBuffer(frame.list, kZeroVertexBinding,
                              {{objects_.zero_vertex_buffer.buffer.get()}, kZeroBufferBytes});
  // No index buffer means a plain draw. Both forms draw one instance, and only the indexed one
  // passes base_vertex.
  if (!call.indices.buffer.ref) return frame.list.drawInstanced(call.count, 1, call.first, 0);
  frame.bound.SetIndexBuffer(frame.list, call.indices);
  frame.list.drawIndexedInstanced(call.count, 1, call.first, call.base_vertex, 0);
}

}  // namespace sarn::native
