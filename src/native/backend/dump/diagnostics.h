#pragma once

#include <memory>

#include "native/backend/frame/frame_observer.h"

namespace sarn::native {

class OcclusionQueries;
class Overlays;
struct Resources;

// The observer behind the skip lists, the diagnostic modes and frame dumps. It enters only the
// frames for which one of them is on. The arguments outlive it.
std::unique_ptr<FrameObserver> CreateDiagnostics(rhi::RenderDevice& device, Resources& resources,
                                                 Overlays& overlays, OcclusionQueries& queries);

}  // namespace sarn::native
