#pragma once

#include <bitset>

#include "native/backend/draw/shared_constants.h"
#include "native/backend/frame/frame.h"
#include "native/backend/geometry/draw_call.h"
#include "native/backend/geometry/draw_sources.h"
#include "native/backend/targets/memory_images.h"

namespace sarn::native {

using StreamSet = std::bitset<kMaxStreams>;

// For a vertex shader that fetches its own vertices: puts the draw's streams where it can read
// them, unconverted, and enters each element in an empty table. An element whose stream has no data
// is left out. Returns the streams that are what the GPU resolved rather than guest memory.
// May end the open pass.
StreamSet FillVertexFetchTable(Frame& frame, const DrawSources& sources, const DrawCall& call,
                               MemoryImages& memory_images, VertexFetchTable& table);

}  // namespace sarn::native
