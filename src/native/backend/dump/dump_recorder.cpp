/*
 * Collects the text, constants and image copies of one frame and turns them into a folder of
 * files. Start clears what the previous dump left and sets the snapshot budgets. The draw and
 * resolve calls then append to commands_ and draw_records_ and hand images and buffers to the
 * helpers, which Write finally has store their files. Text that mentions a preview carries the
 * value of previews_.count() from just before that preview is added, which ties lines to pictures.
 */
#include "native/backend/dump/dump_recorder.h"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "base/environment.h"
#include "base/log.h"
#include "base/paths.h"
#include "native/backend/dump/command_text.h"
#include "native/backend/dump/dump_file.h"
#include "native/backend/dump/vertex_text.h"
#include "native/backend/frame/cvars.h"
#include "support/files.h"
#include "support/text.h"

namespace sarn::native {
namespace {

// What the index shows in place of an address and flags for a preview that is not a resolve's.
constexpr uint32_t kPresentedKey = 0xFFFF0000, kPresentedTag = 0xF0F0F0;
constexpr uint32_t kFarPinnedKey = 0xDDDD0000, kFarPinnedTag = 0xD00000;
constexpr uint32_t kSnapshotKey = 0xEEEE0000, kSnapshotTag = 0xF00000;
// The low bits of both for a snapshot: one of these plus the target's index or the snapshots left.
constexpr uint32_t kResolveSourceMark = 8;
// With at most three two-channel snapshots these marks run from 64 to 66, clear of the chosen
// target's, which begin at 256.
constexpr uint32_t kTwoChannelMark = 64;
constexpr uint32_t kChosenTargetMark = 256;

constexpr uint32_t kTwoChannelSnapshots = 3;
constexpr float kFarPinnedRange = 0.001f;
// Vertex colours are shown for the draws that have a texture from guest memory in this slot.
constexpr std::string_view kVertexColorTexture = " s18:T";

// Gives the lowest index among the colour targets the draw uses whose EDRAM base equals the cvar.
// The comparison is by value whatever the signs, so a negative cvar matches no target.
std::optional<uint32_t> ChosenTarget(const PreparedDraw& draw) {
  for (uint32_t i = 0; i < draw.targets.color_count; ++i) {
    if (std::cmp_equal(draw.registers.Color(i).EdramBase(), SARN_GET(sarn_native_dump_rt)))
      return i;
  }
  return std::nullopt;
}

}  // namespace

DumpRecorder::DumpRecorder(rhi::RenderDevice& device, ImageFactory& images, RenderPasses& passes,
                           const ResolvedTextures& resolved, const TextureCache& texture_cache,
                           Overlays& overlays, OcclusionQueries& queries)
    : passes_(passes),
      snapshots_show_alpha_(EnvironmentHas("SARN_NATIVE_DUMP_ALPHA")),
      previews_(device, images, passes, overlays, queries),
      raw_copies_(device, passes),
      small_values_(device, passes),
      textures_(resolved, texture_cache) {}

void DumpRecorder::Start(uint64_t guest_frame) {
  guest_frame_ = guest_frame;
  // A new batch, so the counts of written and missed files and the first error start afresh.
  files_.emplace(LogPath(fmt::format("native_dump/frame_{}", guest_frame)));
  previews_.Restart();
  raw_copies_.Restart();
  small_values_.Restart();
  textures_.Restart();
  commands_.clear();
  draw_records_.clear();
  // A negative count in the cvar becomes 0, which turns the chosen target's snapshots off instead
  // of wrapping to a huge budget.
  budgets_ = {
      .chosen_target = static_cast<uint32_t>(std::max(SARN_GET(sarn_native_dump_rt_count), 0)),
      .two_channel = kTwoChannelSnapshots,
      .far_pinned = true};
  chosen_target_draws_ = 0;
}

void DumpRecorder::Write(PhysicalMemory memory) {
  FileBatch& files = *files_;
  const std::string folder = PathToUtf8(files.folder());
  // One line, rather than one failure for each of the hundreds of files.
  if (!CreateFolders(files.folder())) {
    SARN_LOG_WARN("[native] cannot create {}: frame {} is not dumped", folder, guest_frame_);
    return;
  }
  previews_.Write(files, memory);
  raw_copies_.Write(files);
  textures_.WritePictures(files, memory);
  small_values_.Write(files);
  // The records are stored as they lie in memory, so a change to DrawRecord's fields changes the
  // file's format.
  files.Bytes("draws.bin", AsBytes(draw_records_));
  files.Text("commands.txt", commands_);
  if (files.missed() != 0) {
    SARN_LOG_WARN(
        "[native] dump of frame {} to {} is not whole: {} of its {} files not written: {}",
        guest_frame_, folder, files.missed(), files.missed() + files.written(),
        Printable(files.reason().message()));
    // Removing a folder that still holds files is an error; taking it as a code keeps it from
    // being thrown, and it needs no report.
    std::error_code ignored;
    std::filesystem::remove(files.folder(), ignored);  // Only when nothing is in it.
    return;
  }
  SARN_LOG_INFO("[native] dumped {} resolves of frame {} to {}", previews_.count(), guest_frame_,
                folder);
}

// The order of the calls is the order of the lines in the text. The textures are noted first
// because their text decides whether the colour line is written and is also part of the draw's
// line.
void DumpRecorder::BeforeDraw(Frame& frame, const PreparedDraw& draw) {
  const std::string textures = textures_.Note(draw, frame.memory, *files_);
  const VertexText vertices(draw, frame.memory);
  commands_ += vertices.FetchTableLines();
  commands_ += vertices.StripLine();
  if (textures.find(kVertexColorTexture) != std::string::npos) commands_ += vertices.ColorLine();
  SnapshotFarPinnedDepth(frame, draw);
  draw_records_.push_back(DrawRecord::Of(draw));
  commands_ += DrawLine(draw, draw_records_.back(), textures);
  commands_ += vertices.RectLine();
}

void DumpRecorder::AfterDraw(Frame& frame, const PreparedDraw& draw) {
  // SnapshotTwoChannelTarget dereferences colour target 0, so a draw without colour targets has to
  // leave here.
  if (draw.targets.color_count == 0) return;
  SnapshotChosenTarget(frame, draw);
  SnapshotTwoChannelTarget(frame, draw);
}

// Copies the colour target while it still holds what the resolve is about to read. A resolve from
// depth gets no such snapshot.
void DumpRecorder::BeforeResolve(Frame& frame, const ResolvePlan& plan) {
  const ResolveFlags flags = {plan.command.flags};
  if (!flags.FromDepth()) Snapshot(frame, plan.source, kResolveSourceMark + flags.Source());
}

void DumpRecorder::AfterResolve(Frame& frame, const ResolvePlan& plan) {
  ResolvedTexture& texture = plan.destination;
  // Read once, before DumpTexture adds the preview, so that the line, the small values and the raw
  // copy all carry the same number.
  const uint32_t preview = previews_.count();
  commands_ += ResolveLine(plan, preview);
  small_values_.AddResolve(frame, plan, preview);
  // Must precede DumpTexture, which is handed the texture in the layout for reading in a shader.
  passes_.Transition(frame, texture, rhi::RenderTextureLayout::SHADER_READ);
  previews_.DumpTexture(frame, texture,
                        {texture.address, plan.command.flags, texture.shape.width,
                         texture.shape.height, texture.fetch});
  raw_copies_.AddResolve(frame, texture, preview);
}

void DumpRecorder::AddDepthPack(Frame& frame, ResolvedTexture& pack) {
  small_values_.AddDepthPack(frame, pack);
}

void DumpRecorder::AddMemory(Frame& frame, uint32_t address, const rhi::RenderBuffer& buffer,
                             uint64_t bytes) {
  raw_copies_.AddMemory(frame, address, buffer, bytes);
}

void DumpRecorder::AddPresented(Frame& frame, const ResolvedTexture& texture) {
  previews_.DumpTexture(frame, texture,
                        {kPresentedKey, kPresentedTag, texture.shape.width, texture.shape.height});
}

// The sky is drawn at one fixed depth, so the depth target before it decides where it shows.
void DumpRecorder::SnapshotFarPinnedDepth(Frame& frame, const PreparedDraw& draw) {
  RenderTarget* const depth = draw.targets.depth;
  // A depth target that cannot be sampled is passed over without using up the frame's one
  // snapshot, so a later draw can still take it.
  if (!budgets_.far_pinned || !depth || !depth->sampled.IsBound()) return;
  const rhi::RenderViewport viewport = Viewport(draw.registers);
  // The absolute value also covers a reversed range. A range of 0.9995 to 1 spans 0.0005 and
  // counts as one depth; 0 to 1 does not.
  if (std::abs(viewport.maxDepth - viewport.minDepth) >= kFarPinnedRange) return;

  budgets_.far_pinned = false;
  commands_ +=
      fmt::format("far-pinned draw: depth target snapshot (dump slot {}), vp z {:.9g}..{:.9g}\n",
                  previews_.count(), viewport.minDepth, viewport.maxDepth);
  previews_.DumpTarget(frame, *depth, kFarPinnedKey, kFarPinnedTag);
}

// Passes over the first matching draws, as many as the skip cvar says, then takes a snapshot after
// each further one until the budget is spent. With a skip of 2 and a budget of 3, matching draws 1
// and 2 are passed over, and draws 3, 4 and 5 get the marks 258, 257 and 256.
void DumpRecorder::SnapshotChosenTarget(Frame& frame, const PreparedDraw& draw) {
  const std::optional<uint32_t> index = ChosenTarget(draw);
  if (!index || budgets_.chosen_target == 0) return;
  if (++chosen_target_draws_ <= SARN_GET(sarn_native_dump_rt_skip)) return;
  commands_ +=
      fmt::format("  -> snapshot {} after this draw (target {})\n", previews_.count(), *index);
  Snapshot(frame, *draw.targets.colors[*index], kChosenTargetMark + --budgets_.chosen_target,
           snapshots_show_alpha_);
}

// Takes the frame's first three draws whose colour target 0 has this format, marked 66, 65 and 64
// as the budget falls.
void DumpRecorder::SnapshotTwoChannelTarget(Frame& frame, const PreparedDraw& draw) {
  RenderTarget& target = *draw.targets.colors[0];
  if (target.format != rhi::RenderFormat::R16G16_SNORM || budgets_.two_channel == 0) return;
  Snapshot(frame, target, kTwoChannelMark + --budgets_.two_channel);
}

// The mark goes into the low bits, which are zero in both constants, so key and tag agree on it.
// Mark 258 is 0x102 and gives the key EEEE0102 and the tag F00102.
void DumpRecorder::Snapshot(Frame& frame, RenderTarget& target, uint32_t mark, bool alpha) {
  previews_.DumpTarget(frame, target, kSnapshotKey | mark, kSnapshotTag | mark, alpha);
}

}  // namespace sarn::native
