#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "native/backend/targets/resolved_textures.h"

namespace sarn::native {

// Colour resolves as a draw inside the source's own pass, which reads the attachment and stores
// into the destination: on a tiled GPU the pass need not end. Needs rhi::g_colorInputAttachments.
// Render thread only.
class InPassResolves {
 public:
  struct Outcome {
    uint32_t attachment = 0;
    uint32_t ordinal = 0;  // Among the frame's candidates.
    uint32_t draws_before = 0;
    bool restarted = false;  // The pass was begun again for it.
  };

  InPassResolves(const DeviceObjects& objects, RenderPasses& passes, StorageImages& storage);

  // Turns false for good when a pipeline cannot be made.
  bool available() const { return available_; }
  bool IsActive(const Frame& frame) const { return available_ && frame.settings.fetch_resolves; }

  // A destination needs a barrier before it is stored into, and a barrier ends the pass. So the
  // last frame's destinations, which this one is likely to use again, get theirs now.
  void StartFrame(Frame& frame);

  // Empty, with nothing recorded, when the resolve cannot go this way. Otherwise the source's pass
  // is still open and the destination stays in layout GENERAL.
  std::optional<Outcome> FetchResolve(Frame& frame, const ResolvePlan& plan);

 private:
  std::optional<uint32_t> SourceAttachment(const Frame& frame, const ResolvePlan& plan) const;
  const rhi::RenderPipeline* Pipeline(uint32_t attachment);
  rhi::RenderDescriptorSet* InputSet(RenderTarget& source);
  bool PrepareDestination(Frame& frame, ResolvedTexture& destination);
  void Draw(Frame& frame, const ResolvePlan& plan, const rhi::RenderPipeline& pipeline);

  rhi::RenderDevice& device_;
  RenderPasses& passes_;
  StorageImages& storage_;

  bool available_ = false;
  std::unique_ptr<rhi::RenderPipelineLayout> layout_;
  std::unique_ptr<rhi::RenderShader> vertex_shader_;
  std::array<std::unique_ptr<rhi::RenderShader>, xenos_regs::kColorTargets> pixel_shaders_;
  std::unordered_map<uint64_t, std::unique_ptr<rhi::RenderPipeline>> pipelines_;

  uint32_t candidates_ = 0;
  std::vector<ResolvedTexture*> destinations_;
};

}  // namespace sarn::native
