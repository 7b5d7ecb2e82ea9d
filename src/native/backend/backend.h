#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "native/backend/frame/backend_client.h"
#include "native/backend/frame/diag_mode.h"
#include "native/backend/frame/draw_note.h"
#include "native/backend/frame/statistics.h"
#include "native/packet/frame_packet.h"
#include "render_interface/device.h"

struct ImDrawData;

namespace sarn::native {

// Turns captured guest frames into work for the GPU. Render thread only, unless said otherwise.
//
// After a successful Init(), frames alternate between slots 0 and 1:
//   BeginFrame(slot), Execute, the overlays, EndFrame(slot), submit,
// and FrameComplete(slot) once that work has finished, before the slot's next frame.
// Destroy the backend when the GPU is idle, and before the device.
class Backend {
 public:
  using Stats = FrameStats;
  using DrawNote = native::DrawNote;

  // `client` outlives the backend and is not called here.
  explicit Backend(BackendClient& client);
  ~Backend();

  // Reads the start-up settings. False when the device cannot run the backend; then only the
  // statistics and dump requests below may be used.
  bool Init(rhi::RenderDevice* device);

  void BeginFrame(uint32_t slot);
  // Records the packet. Returns the texture to present, ready for sampling, and stores its
  // bindless index in `descriptor`; or returns null and leaves `descriptor` alone.
  rhi::RenderTexture* Execute(const FramePacket& packet, rhi::RenderCommandList* list,
                              uint32_t* descriptor);
  void EndFrame(uint32_t slot);
  // Publishes query results, copies write-backs into guest memory and frees what the frame held.
  void FrameComplete(uint32_t slot);

  // The overlays draw into the list's framebuffer, whose one target has `format`.
  // Stretches a texture over the viewport and scissor that the caller set.
  void Blit(rhi::RenderCommandList* list, uint32_t descriptor, rhi::RenderFormat format);
  // The last four digits of `value` in a box of 76 x 32 pixels times `scale`.
  void DrawCounter(rhi::RenderCommandList* list, uint32_t value, int32_t x, int32_t y,
                   uint32_t scale, rhi::RenderFormat format);
  void DrawMenu(rhi::RenderCommandList* list, const ImDrawData* draw_data,
                rhi::RenderFormat format);

  // Dumps the next executed frame. Any thread.
  void RequestDump();
  // The frame just executed is being dumped: wait for its GPU work, then call WriteDump() before
  // FrameComplete().
  bool Dumping() const;
  void WriteDump();

  // Of the frame executed last. There are notes only while sarn_native_flicker_catch is on.
  Stats LastStats() const;
  const std::vector<DrawNote>& LastNotes() const;

  // Whether the read-ahead of the SPIR-V folder has finished and found this file. Any thread.
  static bool SpirvListed(const std::string& file_name);

 private:
  class Impl;

  BackendClient& client_;
  const bool compile_shaders_;
  std::atomic<bool> dump_requested_ = false;
  std::unique_ptr<Impl> impl_;  // Null until Init() has succeeded.
};

}  // namespace sarn::native
