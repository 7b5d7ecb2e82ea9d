/*
 * Creates and binds the pipelines for blits, the counter and the menu. They sit in a map keyed by
 * overlay and target format, which the constructor fills for the blits and Bind() extends on
 * demand. All start from the same full-screen description; Create() adds blending for the counter
 * and menu, and a vertex stage with its own input for the menu alone.
 */
#include "native/backend/overlays/overlay_pipelines.h"

#include <imgui.h>

#include <cstddef>
#include <span>

namespace sarn::native {
namespace {

constexpr uint32_t kBlitFrag[] = {
#include "spirv/blit.frag.inc"
};
constexpr uint32_t kAlphaFrag[] = {
#include "spirv/alpha.frag.inc"
};
constexpr uint32_t kDigitsFrag[] = {
#include "spirv/digits.frag.inc"
};
constexpr uint32_t kMenuVert[] = {
#include "spirv/menu.vert.inc"
};
constexpr uint32_t kMenuFrag[] = {
#include "spirv/menu.frag.inc"
};

// By Overlay.
constexpr std::span<const uint32_t> kPixelShaders[] = {kBlitFrag, kAlphaFrag, kDigitsFrag,
                                                       kMenuFrag};

// The source alpha weights the colours: at 0.25 the overlay counts for a quarter and the image
// beneath for three quarters.
constexpr rhi::RenderBlendDesc kAlphaBlend = {
    .blendEnabled = true,
    .srcBlend = rhi::RenderBlendFactor::SRC_ALPHA,
    .dstBlend = rhi::RenderBlendFactor::ONE_MINUS_SRC_ALPHA,
    .dstBlendAlpha = rhi::RenderBlendFactor::ONE_MINUS_SRC_ALPHA};

// The stride and offsets come from ImDrawVert itself, so they follow its layout; the locations 0,
// 1 and 2 must match the inputs of the menu's vertex shader.
constexpr rhi::RenderInputSlot kMenuSlot = {0, sizeof(ImDrawVert)};
constexpr rhi::RenderInputElement kMenuElements[] = {
    {"POSITION", 0, 0, rhi::RenderFormat::R32G32_FLOAT, 0, offsetof(ImDrawVert, pos)},
    {"TEXCOORD", 0, 1, rhi::RenderFormat::R32G32_FLOAT, 0, offsetof(ImDrawVert, uv)},
    {"COLOR", 0, 2, rhi::RenderFormat::R8G8B8A8_UNORM, 0, offsetof(ImDrawVert, col)}};

// The window's image has one of the first two; read-backs and dumps have the first.
constexpr rhi::RenderFormat kBlitFormats[] = {rhi::RenderFormat::R8G8B8A8_UNORM,
                                              rhi::RenderFormat::B8G8R8A8_UNORM};

}  // namespace

OverlayPipelines::OverlayPipelines(const DeviceObjects& objects) : objects_(objects) {
  for (const rhi::RenderFormat format : kBlitFormats) {
    for (const Overlay overlay : {Overlay::kBlit, Overlay::kBlitAlpha}) {
      std::unique_ptr<rhi::RenderPipeline>& pipeline = pipelines_[{overlay, format}];
      pipeline = Create(overlay, format);
      usable_ = usable_ && rhi::IsValid(pipeline.get());
    }
  }
}

bool OverlayPipelines::Bind(Frame& frame, Overlay overlay, rhi::RenderFormat format) {
  // A failed creation leaves a null entry in the map, so later calls return false without trying
  // again.
  const auto [entry, is_new] = pipelines_.try_emplace({overlay, format});
  if (is_new) entry->second = Create(overlay, format);
  if (!entry->second) return false;
  // The sets and pipeline below are bound directly on the list, which makes what frame.bound
  // remembers out of date.
  frame.bound.Forget();
  objects_.BindGlobalSets(frame.list);
  frame.list.setPipeline(entry->second.get());
  return true;
}

std::unique_ptr<rhi::RenderPipeline> OverlayPipelines::Create(Overlay overlay,
                                                              rhi::RenderFormat format) const {
  // The enum value is the index, so kPixelShaders must keep the order of Overlay. The shader
  // object lives until this method returns, so the pipeline has to be created before that.
  const auto pixel_shader = objects_.CreateShader(kPixelShaders[static_cast<size_t>(overlay)]);
  if (!pixel_shader) return nullptr;
  rhi::RenderGraphicsPipelineDesc desc =
      objects_.FullScreenPipelineDesc(pixel_shader.get(), format);
  if (overlay == Overlay::kCounter || overlay == Overlay::kMenu) {
    desc.renderTargetBlend[0] = kAlphaBlend;
  }
  if (overlay != Overlay::kMenu) return objects_.device.createGraphicsPipeline(desc);

  const auto vertex_shader = objects_.CreateShader(kMenuVert);
  if (!vertex_shader) return nullptr;
  desc.vertexShader = vertex_shader.get();
  desc.inputSlots = &kMenuSlot;
  desc.inputSlotCount = 1;
  desc.inputElements = kMenuElements;
  desc.inputElementCount = std::size(kMenuElements);
  return objects_.device.createGraphicsPipeline(desc);
}

}  // namespace sarn::native
