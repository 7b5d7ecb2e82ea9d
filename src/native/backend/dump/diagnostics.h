#pragma once

#include <memory>

#include "native/backend/frame/frame_observer.h"

namespace sarn::native {

class ImageFactory;
class OcclusionQueries;
class Overlays;
class RenderPasses;
class ResolvedTextures;
class TextureCache;

// The observer behind the skip lists, the diagnostic modes and frame dumps. It enters only the
// frames for which one of them is on. The arguments outlive it.
std::unique_ptr<FrameObserver> CreateDiagnostics(rhi::RenderDevice& device, ImageFactory& images,
                                                 RenderPasses& passes,
                                                 const ResolvedTextures& resolved,
                                                 const TextureCache& texture_cache,
                                                 Overlays& overlays, OcclusionQueries& queries);

}  // namespace sarn::native
