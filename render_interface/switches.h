// Process-wide switches and statistics of the render interface.
#pragma once

#include <atomic>
#include <cstdint>

namespace rhi {

// Every colour attachment is also an input attachment of its pass. Set before a device exists.
inline bool g_colorInputAttachments = false;

// The next two are set between frames, before the frame's commands are recorded.

// A whole-framebuffer clear outside a pass becomes the load operation of the next pass, so that a
// tiled GPU never reads the old contents.
inline bool g_clearLoadOps = false;

// Barriers name the top and bottom of the pipe only when they have no other stage.
inline bool g_exactBarrierStages = true;

// Raised by whichever thread records; read and reset by the owner of the statistics.
inline std::atomic<uint32_t> g_statRenderPasses = 0;
inline std::atomic<uint32_t> g_statBarriers = 0;
inline std::atomic<uint32_t> g_statLoadClears = 0;     // Attachments cleared by a load operation.
inline std::atomic<uint32_t> g_statClearsInPass = 0;   // Not folded: a pass was open.
inline std::atomic<uint32_t> g_statClearsPartial = 0;  // Not folded: only a part was cleared.

}  // namespace rhi
