/*
 * Starts a backend on a spied device and carries frames through it as a renderer would. Submit()
 * records a packet into one of two slots that take turns and sends it to the GPU; Complete() waits
 * for a slot's fence and tells the backend that the frame is over. Run() and Show() add the
 * reading back of the presented texture, with its texels turned into the order that the tests'
 * colours use.
 */
#include "tests/native/backend/support/backend_harness.h"

#include <fmt/format.h>

#include <stdexcept>

#include "render_interface/switches.h"
#include "tests/standin/tools/guest_shaders.h"

namespace sarn::test {

BackendHarness::BackendHarness(const Options& options) {
  // Later settings override earlier ones: first the host's defaults, then the harness's own, then
  // the caller's. They are in place before the backend is created.
  ApplyDefaults(options.host);
  SetCvar("sarn_native", "on");
  SetCvar("sarn_native_async_pipelines", "false");
  SetCvar("sarn_native_spirv_dir", (folder() / "spirv").string());
  for (const auto& [name, value] : options.cvars) SetCvar(name, value);
  std::filesystem::create_directory(folder() / "spirv");

  rhi::g_colorInputAttachments = options.color_input_attachments;
  gpu_ = std::make_unique<Gpu>(
      Gpu::Options{.check_synchronization = options.check_synchronization, .bindless = true});
  device_ = std::make_unique<SpyDevice>(gpu_->device());
  for (Slot& slot : slots_) {
    slot.list = gpu_->queue().createCommandList();
    slot.fence = gpu_->device().createCommandFence();
  }
  if (options.prepare_device) options.prepare_device(*device_);
  backend_ = std::make_unique<native::Backend>(static_cast<BackendClient&>(*this));
  initialized_ = backend_->Init(device_.get());
  // A test that prepares the device may want Init() to fail, so it has to look at initialized()
  // itself.
  if (!initialized_ && !options.prepare_device)
    throw std::runtime_error("the backend did not start");
}

BackendHarness::~BackendHarness() {
  // The GPU must be done before the backend goes, and the backend goes while its device still
  // exists. The settings are then undone from the newest back, so one that was set twice ends with
  // the value it had before the harness.
  Finish();
  backend_.reset();
  rhi::g_colorInputAttachments = false;
  while (!cvars_.empty()) cvars_.pop_front();
}

Shaders BackendHarness::Install(const std::string& vertex, const std::string& pixel) {
  return {InstallShader(folder() / "spirv", {Stage::kVertex, vertex.c_str()}),
          InstallShader(folder() / "spirv", {Stage::kPixel, pixel.c_str()})};
}

Shaders BackendHarness::Install(const std::string& pixel) {
  return Install("oPos = iPosition0; oTexCoord0 = iTexCoord0; oColor0 = iColor0;", pixel);
}

game::FetchConstant BackendHarness::NewTexture(const game::TextureDesc& desc) {
  const game::TextureTiler tiler(desc);
  const uint32_t base = guest_.Allocate(tiler.BaseBytes());
  // A texture without mips gets 0 as its mip address and no memory for them.
  return tiler.Fetch(base, tiler.MipBytes() != 0 ? guest_.Allocate(tiler.MipBytes()) : 0);
}

rhi::RenderTexture* BackendHarness::Submit(native::FramePacket& packet, const AfterExecute& after) {
  // Frames 0, 1 and 2 use slots 0, 1 and 0.
  const auto index = static_cast<uint32_t>(frames_++ % slots_.size());
  // The counter has already moved on, so the first unnumbered packet becomes 1 and none is left at
  // 0.
  if (packet.frame == 0) packet.frame = frames_;
  // The slot's list is about to be recorded again, so the GPU must have finished with it.
  Complete(index);
  Slot& slot = slots_[index];
  uint32_t descriptor = 0;
  slot.list->begin();
  backend_->BeginFrame(index);
  rhi::RenderTexture* presented = nullptr;
  // A test may give the backend another list here, but it is the slot's own list that is ended and
  // submitted.
  around_execute(*slot.list, [&](rhi::RenderCommandList& list) {
    presented = backend_->Execute(packet, &list, &descriptor);
  });
  if (after) after(*slot.list, descriptor);
  backend_->EndFrame(index);
  slot.list->end();
  const rhi::RenderCommandList* list = slot.list.get();
  gpu_->queue().executeCommandLists(&list, 1, nullptr, 0, nullptr, 0, slot.fence.get());
  slot.in_flight = true;
  // Completes a dumped frame at once, so that its dump is written before the next frame is
  // recorded.
  if (backend_->Dumping()) Finish();
  return presented;
}

void BackendHarness::Finish() {
  // Oldest first: after three frames, slot 1 with the second frame comes before slot 0 with the
  // third.
  for (size_t age = 0; age < slots_.size(); ++age) Complete((frames_ + age) % slots_.size());
}

Picture BackendHarness::Run(native::FramePacket& packet) {
  rhi::RenderTexture* presented = Submit(packet);
  Finish();
  if (!presented) return {};
  uint32_t guest_width = 0;
  // The width comes from the resolve into the front buffer, so the packet must have one; if there
  // are several, the last counts. The field holds the width less one. A guest width of 1280
  // presented at 2560 gives a scale of 2.
  for (const native::ResolveCommand& resolve : packet.resolves) {
    if (resolve.dest_texture != packet.front_buffer) continue;
    guest_width = Bits<0, 13>(resolve.DestFetchConstant()[2]) + 1;
  }
  return Read(*presented, static_cast<float>(Gpu::DescOf(*presented).width) / guest_width);
}

Picture BackendHarness::Show(PacketBuilder& builder, uint32_t width, uint32_t height) {
  // Each size gets its guest memory once, so repeated calls show the same front buffer.
  const auto [front, is_new] = front_buffers_.try_emplace({width, height});
  if (is_new) front->second = NewTexture({.width = width, .height = height});
  builder.Present(front->second);
  Picture picture = Run(builder.packet());
  // Only now, since Run() works on the builder's own packet.
  builder.Restart();
  return picture;
}

Picture BackendHarness::Read(rhi::RenderTexture& texture, float scale) {
  const rhi::RenderTextureDesc& desc = Gpu::DescOf(texture);
  if (desc.format != rhi::RenderFormat::R8G8B8A8_UNORM) throw std::runtime_error("not 8:8:8:8");
  Picture picture = {desc.width, desc.height, scale, gpu_->ReadPixels(texture)};
  // The bytes R, G, B, A read as 0xAABBGGRR on a little-endian machine. The swap gives 0xRRGGBBAA
  // and the rotation 0xAARRGGBB, so opaque red ends as 0xFFFF0000.
  for (uint32_t& texel : picture.texels) texel = std::rotr(ByteSwap(texel), 8);
  return picture;
}

void BackendHarness::SetFontTexture(uint32_t descriptor) {
  font_descriptor = descriptor;
  // Once the backend has named the texture, the atlas is no longer offered to it.
  font_atlas.reset();
}

void BackendHarness::ApplyDefaults(platform::Host host) {
  const platform::Defaults& defaults =
      host == platform::Host::kWindows ? platform::kWindowsDefaults : platform::kAndroidDefaults;
  // Settings are text, so each default is formatted first; a bool becomes "true" or "false".
  const auto set = [this](const std::string& name, auto value) {
    SetCvar("sarn_native_" + name, fmt::to_string(value));
  };
  set("texture_recheck_frames", defaults.texture_recheck_frames);
  set("hash_threads", defaults.hash_threads);
  set("buffer_budget_mb", defaults.buffer_budget_mb);
  set("rect_gs", defaults.rect_gs);
  set("point_float32", defaults.point_float32);
  set("render_scale", defaults.render_scale);
  set("draw_clears", defaults.draw_clears);
  set("hold_max_frames", defaults.hold_max_frames);
  set("write_watch", defaults.write_watch);
}

void BackendHarness::Complete(uint32_t slot) {
  // Clears the flag while testing it, so a frame is completed once, and a slot that was never
  // submitted does not wait for a fence that nothing will signal.
  if (!std::exchange(slots_[slot].in_flight, false)) return;
  gpu_->queue().waitForCommandFence(slots_[slot].fence.get());
  const bool is_newest = slot == (frames_ - 1) % slots_.size();
  if (is_newest) backend_->WriteDump();
  backend_->FrameComplete(slot);
}

}  // namespace sarn::test
