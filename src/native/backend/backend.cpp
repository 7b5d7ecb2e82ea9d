#include "native/backend/backend.h"

#include "native/backend/backend_impl.h"
#include "native/backend/pipelines/shader_compiler.h"

namespace sarn::native {

// The renderer makes the backend on its thread, once the settings are applied, so this is the
// setting in force and not its default: with compilation off, missing shaders are not lost draws.
Backend::Backend(BackendClient& client)
    : client_(client), compile_shaders_(SARN_GET(sarn_native_compile)) {}

Backend::~Backend() = default;

bool Backend::Init(rhi::RenderDevice* device) {
  impl_ = Impl::Create(*device, client_, compile_shaders_);
  return impl_ != nullptr;
}

void Backend::BeginFrame(uint32_t slot) { impl_->BeginFrame(slot); }

rhi::RenderTexture* Backend::Execute(const FramePacket& packet, rhi::RenderCommandList* list,
                                     uint32_t* descriptor) {
  const Image* presented = impl_->Execute(packet, *list, dump_requested_.exchange(false));
  if (!presented) return nullptr;
  *descriptor = presented->sampled.descriptor;
  return presented->texture.get();
}

// Each slot's state lives apart from the start, so nothing has to be put away.
void Backend::EndFrame(uint32_t /*slot*/) {}

void Backend::FrameComplete(uint32_t slot) { impl_->FrameComplete(slot); }

void Backend::Blit(rhi::RenderCommandList* list, uint32_t descriptor, rhi::RenderFormat format) {
  Frame frame = impl_->FrameOn(*list);
  impl_->overlays().BlitTo(frame, descriptor, format, /*alpha=*/false);
}

void Backend::DrawCounter(rhi::RenderCommandList* list, uint32_t value, int32_t x, int32_t y,
                          uint32_t scale, rhi::RenderFormat format) {
  Frame frame = impl_->FrameOn(*list);
  impl_->overlays().DrawCounter(frame, value, x, y, scale, format);
}

void Backend::DrawMenu(rhi::RenderCommandList* list, const ImDrawData* draw_data,
                       rhi::RenderFormat format) {
  if (!draw_data) return;
  Frame frame = impl_->FrameOn(*list);
  impl_->overlays().DrawMenu(frame, *draw_data, format);
}

void Backend::RequestDump() { dump_requested_ = true; }

bool Backend::Dumping() const { return impl_ && impl_->dumping(); }

void Backend::WriteDump() {
  if (impl_) impl_->WriteDump();
}

Backend::Stats Backend::LastStats() const { return impl_ ? impl_->stats() : Stats(); }

const std::vector<DrawNote>& Backend::LastNotes() const {
  static const std::vector<DrawNote> kNone;
  return impl_ ? impl_->notes() : kNone;
}

bool Backend::SpirvListed(const std::string& file_name) { return native::SpirvListed(file_name); }

}  // namespace sarn::native
