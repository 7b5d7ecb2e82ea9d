#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/backend/dump/draw_text.h"
#include "native/backend/dump/dump_file.h"
#include "native/backend/dump/previews.h"
#include "native/backend/dump/raw_copies.h"
#include "native/backend/dump/small_values.h"
#include "native/backend/dump/texture_notes.h"

namespace sarn::native {

// Gathers what one frame does, and writes it to "logs/native_dump/frame_<number>"; the files are
// described in docs/diagnostics.md. It allocates nothing before the first dump, and never changes
// what the frame draws. Render thread only.
class DumpRecorder {
 public:
  DumpRecorder(rhi::RenderDevice& device, ImageFactory& images, RenderPasses& passes,
               const ResolvedTextures& resolved, const TextureCache& texture_cache,
               Overlays& overlays, OcclusionQueries& queries);

  void Start(uint64_t guest_frame);
  // After the frame's fence.
  void Write(PhysicalMemory memory);

  // Each of these may end the open pass.
  void BeforeDraw(Frame& frame, const PreparedDraw& draw);
  void AfterDraw(Frame& frame, const PreparedDraw& draw);
  void BeforeResolve(Frame& frame, const ResolvePlan& plan);
  void AfterResolve(Frame& frame, const ResolvePlan& plan);
  void AddDepthPack(Frame& frame, ResolvedTexture& pack);
  void AddMemory(Frame& frame, uint32_t address, const rhi::RenderBuffer& buffer, uint64_t bytes);
  void AddPresented(Frame& frame, const ResolvedTexture& texture);

  void AddLines(std::string_view lines) { commands_ += lines; }

 private:
  // The snapshots of render targets that the frame may still take.
  struct Budgets {
    uint32_t chosen_target = 0;
    uint32_t two_channel = 0;
    bool far_pinned = false;
  };

  void SnapshotFarPinnedDepth(Frame& frame, const PreparedDraw& draw);
  void SnapshotChosenTarget(Frame& frame, const PreparedDraw& draw);
  void SnapshotTwoChannelTarget(Frame& frame, const PreparedDraw& draw);
  void Snapshot(Frame& frame, RenderTarget& target, uint32_t mark, bool alpha = false);

  RenderPasses& passes_;
  const bool snapshots_show_alpha_;
  Previews previews_;
  RawCopies raw_copies_;
  SmallValues small_values_;
  TextureNotes textures_;

  uint64_t guest_frame_ = 0;
  std::optional<FileBatch> files_;
  std::string commands_;
  std::vector<DrawRecord> draw_records_;
  Budgets budgets_;
  int32_t chosen_target_draws_ = 0;
};

}  // namespace sarn::native
