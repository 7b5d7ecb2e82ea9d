#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "native/backend/frame/device_objects.h"
#include "native/xenos/registers.h"
#include "render_interface/command_list.h"

namespace sarn::native {

struct DepthBias {
  float constant = 0;
  float slope = 0;

  bool operator==(const DepthBias&) const = default;
};

// What a draw derives from its registers and keeps for the draws after it, each result with the
// register words it reads. A result holds while none of those words has changed since it was made,
// whatever the other words do. Render thread only.
class RegisterWatch {
 public:
  enum Result : uint32_t {
    kTargets,    // The targets selected, their area, the host viewport.
    kScissor,    // The host scissor.
    kPipeline,   // The pipeline found.
    kAreaState,  // The shared constants that SetAreaState() sets.
  };

  // Once per draw, before any result is asked for. The previous draw's registers are read where
  // they lie, so the packet must be the same as at the call before, or Forget() called since.
  void Compare(xenos_regs::RegisterImage registers) {
    const uint8_t* const previous = std::exchange(previous_, registers.bytes());
    if (previous == previous_) return;  // Equal blocks of a packet are one block.
    if (!previous) {
      held_ = 0;
      return;
    }
    if (Differ<kTargetWords>(previous, previous_)) Drop(kTargets);
    if (Differ<kScissorWords>(previous, previous_)) Drop(kScissor);
    if (Differ<kPipelineWords>(previous, previous_)) Drop(kPipeline);
    if (Differ<kAreaStateWords>(previous, previous_)) Drop(kAreaState);
  }

  // `result` was made from the same words as the current draw has.
  bool Holds(Result result) const { return held_ >> result & 1; }
  // `result` has just been made from the current draw's words.
  void Keep(Result result) { held_ |= 1u << result; }
  void Drop(Result result) { held_ &= ~(1u << result); }
  // Something besides the registers, such as a clear, a resolve or another packet, may have changed
  // the results.
  void Forget() { *this = {}; }

 private:
  template <const auto& kWords>
  static bool Differ(const uint8_t* before, const uint8_t* now) {
    const auto changed = [&]<size_t... kIndex>(std::index_sequence<kIndex...>) {
      return ((LoadLittle<uint32_t>(before + kWords[kIndex].offset) ^
               LoadLittle<uint32_t>(now + kWords[kIndex].offset)) |
              ...);
    };
    return changed(std::make_index_sequence<kWords.size()>()) != 0;
  }

  // What each result reads.
  static constexpr std::array<xenos_regs::Register, 16> kTargetWords = {
      xenos_regs::kSurfaceInfo,     xenos_regs::kColorInfo[0],    xenos_regs::kColorInfo[1],
      xenos_regs::kColorInfo[2],    xenos_regs::kColorInfo[3],    xenos_regs::kDepthInfo,
      xenos_regs::kEdramMode,       xenos_regs::kColorMask,       xenos_regs::kDepthControl,
      xenos_regs::kViewportControl, xenos_regs::kViewportXScale,  xenos_regs::kViewportXOffset,
      xenos_regs::kViewportYScale,  xenos_regs::kViewportYOffset, xenos_regs::kViewportZScale,
      xenos_regs::kViewportZOffset};
  static constexpr std::array<xenos_regs::Register, 2> kScissorWords = {
      xenos_regs::kScissorTopLeft, xenos_regs::kScissorBottomRight};
  static constexpr std::array<xenos_regs::Register, 10> kPipelineWords = {
      xenos_regs::kColorMask,       xenos_regs::kDepthControl,       xenos_regs::kBlendControl[0],
      xenos_regs::kBlendControl[1], xenos_regs::kBlendControl[2],    xenos_regs::kBlendControl[3],
      xenos_regs::kStencilRefMask,  xenos_regs::kStencilRefMaskBack, xenos_regs::kModeControl,
      xenos_regs::kColorControl};

  static constexpr std::array<xenos_regs::Register, 9> kAreaStateWords = {
      xenos_regs::kColorInfo[0],   xenos_regs::kColorInfo[1],    xenos_regs::kColorInfo[2],
      xenos_regs::kColorInfo[3],   xenos_regs::kViewportControl, xenos_regs::kViewportXScale,
      xenos_regs::kViewportYScale, xenos_regs::kVertexControl,   xenos_regs::kColorControl};

  const uint8_t* previous_ = nullptr;
  uint32_t held_ = 0;
};

// What guest draws last bound on the command list, so that they only bind what changed.
// Whoever else binds anything on the list calls Forget(). Render thread only.
class BoundState {
 public:
  void Forget() { *this = {}; }
  // Another render pass has begun.
  void ForgetPass() {
    pipeline_ = nullptr;
    viewport_count_ = 0;
  }

  void BindGlobalSets(rhi::RenderCommandList& list, const DeviceObjects& objects) {
    if (global_sets_) return;
    objects.BindGlobalSets(list);
    global_sets_ = true;
  }

  void SetPipeline(rhi::RenderCommandList& list, const rhi::RenderPipeline* pipeline) {
    if (pipeline == pipeline_) return;
    list.setPipeline(pipeline);
    pipeline_ = pipeline;
    depth_bias_.reset();
  }

  void SetDepthBias(rhi::RenderCommandList& list, DepthBias bias) {
    if (bias == depth_bias_) return;
    list.setDepthBias(bias.constant, 0, bias.slope);
    depth_bias_ = bias;
  }

  // 0 while none is bound, as after Forget() or ForgetPass().
  uint32_t viewport_count() const { return viewport_count_; }

  // A pipeline has one viewport and one scissor for each of its one to four targets.
  void SetViewport(rhi::RenderCommandList& list, const rhi::RenderViewport& viewport,
                   const rhi::RenderRect& scissor, uint32_t count) {
    if (count == viewport_count_ && viewport == viewport_ && scissor == scissor_) return;
    list.setViewports(std::array{viewport, viewport, viewport, viewport}.data(), count);
    list.setScissors(std::array{scissor, scissor, scissor, scissor}.data(), count);
    viewport_count_ = count;
    viewport_ = viewport;
    scissor_ = scissor;
  }

  void SetVertexBuffer(rhi::RenderCommandList& list, uint32_t binding,
                       const rhi::RenderVertexBufferView& view) {
    if (view == vertex_buffers_[binding]) return;
    list.setVertexBuffers(binding, &view, 1);
    vertex_buffers_[binding] = view;
  }

  void SetIndexBuffer(rhi::RenderCommandList& list, const rhi::RenderIndexBufferView& view) {
    if (view == index_buffer_) return;
    list.setIndexBuffer(&view);
    index_buffer_ = view;
  }

 private:
  bool global_sets_ = false;
  const rhi::RenderPipeline* pipeline_ = nullptr;
  std::optional<DepthBias> depth_bias_;
  uint32_t viewport_count_ = 0;
  rhi::RenderViewport viewport_ = {};
  rhi::RenderRect scissor_ = {};
  std::array<rhi::RenderVertexBufferView, 16> vertex_buffers_ = {};
  rhi::RenderIndexBufferView index_buffer_ = {};

 public:
  // Forgotten with the rest: a packet's registers may lie where another's did.
  RegisterWatch registers;
};

}  // namespace sarn::native
