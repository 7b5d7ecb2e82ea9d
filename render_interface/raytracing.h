// Ray tracing has its place in the interface and no implementation: the capability is false, its
// factories give null or invalid objects and its operations print that they are not supported.
#pragma once

#include "render_interface/object.h"

namespace rhi {

class RenderAccelerationStructure : public RenderObject {};

struct RenderAccelerationStructureDesc {};
struct RenderRaytracingPipelineDesc {};
struct RenderBottomLevelASMesh {};
struct RenderBottomLevelASBuildInfo {};
struct RenderTopLevelASInstance {};
struct RenderTopLevelASBuildInfo {};
struct RenderShaderBindingGroups {};
struct RenderShaderBindingGroupsInfo {};
struct RenderShaderBindingTableInfo {};
struct RenderPipelineProgram {};

}  // namespace rhi
