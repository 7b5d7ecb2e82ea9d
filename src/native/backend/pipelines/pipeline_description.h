// A guest pipeline's state as a value that can be queued, stored and compared.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "native/backend/pipelines/pipeline_key.h"
#include "render_interface/device.h"

namespace sarn::native {

struct PipelineDescription {
  struct Element {
    std::string semantic_name;
    rhi::RenderInputElement input;  // Its name pointer is unused.
  };

  rhi::RenderGraphicsPipelineDesc state;  // Its pointers and their counts are unused.
  bool rect_list_shader = false;
  std::vector<Element> elements;
  std::vector<rhi::RenderInputSlot> slots;
  uint32_t flags = 0;
};

// What all guest pipelines are made from. Nothing here is owned.
struct PipelineContext {
  rhi::RenderDevice* device = nullptr;
  const rhi::RenderPipelineLayout* layout = nullptr;
  const rhi::RenderShader* rectlist_gs = nullptr;  // Null when rect lists are expanded on the CPU.
  const rhi::RenderShader* diag_flat_ps = nullptr;
  float pixel_scale_inv = 1;
};

// Switches of the environment for hunting a bad draw.
struct PipelineOverrides {
  bool no_depth_16_16 = false;
  bool no_stencil = false;
  bool no_cull_16_16 = false;

  static PipelineOverrides FromEnvironment();
};

PipelineDescription DescribePipeline(const PipelineRequest& request, PipelineOptions options,
                                     PipelineOverrides overrides, bool use_rect_gs);

// Any thread. `pixel` may be null. Null when a module is invalid or missing, or the device refuses.
std::unique_ptr<rhi::RenderPipeline> CreatePipeline(const PipelineContext& context,
                                                    const PipelineDescription& description,
                                                    const rhi::RenderShader* vertex,
                                                    const rhi::RenderShader* pixel);

}  // namespace sarn::native
