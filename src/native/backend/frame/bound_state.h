#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "native/backend/frame/device_objects.h"
#include "render_interface/command_list.h"

namespace sarn::native {

struct DepthBias {
  float constant = 0;
  float slope = 0;

  bool operator==(const DepthBias&) const = default;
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
};

}  // namespace sarn::native
