/*
 * Draws each image that a dump wants to show into one small canvas, records a copy of that canvas
 * into host-readable memory, and later writes all copies as numbered files. The canvas is shared,
 * so each preview's copy has to be recorded before the next one is drawn. Canvas, framebuffer and
 * readback memory are made on first use and kept for later dumps. The bytes are there only after
 * the frame's fence, so Write comes after it and before Restart.
 */
#include "native/backend/dump/previews.h"

#include <fmt/format.h>

#include <string>

#include "native/backend/dump/dump_file.h"
#include "native/backend/dump/pictures.h"
#include "native/backend/frame/cvars.h"

namespace sarn::native {
namespace {

constexpr uint32_t kWidth = 640;
constexpr uint32_t kHeight = 360;
// 2560 bytes a row and 921600 a preview. Both are multiples of 256, so the readback buffer loses
// nothing to alignment between previews.
constexpr uint64_t kRowBytes = kWidth * sizeof(PicturePixel);
constexpr uint64_t kPreviewBytes = kRowBytes * kHeight;

// There is room for at least so many snapshots after draws, and for so many other previews.
constexpr int32_t kUsualSnapshots = 150;
constexpr uint64_t kOtherPreviews = 170;

}  // namespace

Previews::Previews(rhi::RenderDevice& device, ImageFactory& images, RenderPasses& passes,
                   Overlays& overlays, OcclusionQueries& queries)
    : device_(device),
      images_(images),
      passes_(passes),
      overlays_(overlays),
      queries_(queries),
      readback_(device, passes) {}

// The previews point into the readback buffer, whose space is handed out again after this, so both
// are reset together.
void Previews::Restart() {
  previews_.clear();
  readback_.Restart();
}

void Previews::DumpTexture(Frame& frame, const Image& image, const DumpInfo& info, bool alpha) {
  // Room is checked before anything is drawn, so a dropped preview leaves no entry and the numbers
  // stay without gaps.
  if (!CreateCanvas() || !CreateReadback() || !readback_.HasRoomFor(kPreviewBytes)) return;
  queries_.Uncounted(frame, [&] { Draw(frame, image, alpha); });
  previews_.push_back({info, static_cast<uint32_t>(image.format),
                       readback_.Copy(frame, canvas_, canvas_.Bounds(), kWidth)});
}

void Previews::DumpTarget(Frame& frame, RenderTarget& target, uint32_t key, uint32_t tag,
                          bool alpha) {
  if (!target.sampled.IsBound()) return;
  passes_.Transition(frame, target, ReadLayout(target.format));
  DumpTexture(frame, target, {key, tag, target.width, target.rows}, alpha);
}

void Previews::Write(FileBatch& files, PhysicalMemory memory) const {
  std::string index;
  DecodedTexture decoded;
  for (size_t i = 0; i < previews_.size(); ++i) {
    const auto& [info, format, pixels] = previews_[i];
    index +=
        fmt::format("{:03} addr={:08X} fmt={} {}x{} flags={:X} words={:08X}\n", i, info.key, format,
                    info.width, info.height, info.tag, fmt::join(info.fetch.dword, ","));
    files.Picture(
        fmt::format("{:03}_{:08X}_f{}_{}x{}.ppm", i, info.key, format, info.width, info.height),
        kWidth, kHeight, kRowBytes, pixels);
    // Entries whose fetch cannot be decoded get no second picture, but keep their line in the
    // index.
    if (!DecodeGuestTexture(memory, info.fetch, decoded)) continue;
    files.Picture(fmt::format("{:03}_emu.ppm", i), kWidth, kHeight, kRowBytes,
                  AsBytes(StretchTexture(decoded, kWidth, kHeight)));
  }
  files.Text("index.txt", index);
}

bool Previews::CreateCanvas() {
  if (!canvas_) {
    canvas_ = images_.Create({.width = kWidth,
                              .height = kHeight,
                              .format = rhi::RenderFormat::R8G8B8A8_UNORM,
                              .flags = rhi::RenderTextureFlags::RENDER_TARGET});
  }
  // Tested apart from the canvas, so that a framebuffer that failed is tried again with the canvas
  // that already exists.
  if (canvas_ && !rhi::IsValid(framebuffer_.get())) {
    const rhi::RenderTexture* const attachment = canvas_.texture.get();
    framebuffer_ =
        device_.createFramebuffer({.colorAttachments = &attachment, .colorAttachmentCount = 1});
  }
  return rhi::IsValid(framebuffer_.get());
}

bool Previews::CreateReadback() {
  const auto create = [this](int32_t snapshots) {
    return readback_.Create((snapshots + kOtherPreviews) * kPreviewBytes);
  };
  const int32_t wanted = SARN_GET(sarn_native_dump_rt_count);
  // A larger wish is tried first and falls back to the usual size if the device refuses: 300
  // snapshots ask for 470 previews, the fallback for 320. Once a buffer exists, Create returns
  // true at once, so a later change of the setting does not resize it.
  return (wanted > kUsualSnapshots && create(wanted)) || create(kUsualSnapshots);
}

void Previews::Draw(Frame& frame, const Image& image, bool alpha) {
  constexpr rhi::RenderViewport kViewport = {0, 0, kWidth, kHeight, 0, 1};
  constexpr rhi::RenderRect kScissor = RectOfSize(kWidth, kHeight);
  passes_.Transition(frame, canvas_, rhi::RenderTextureLayout::COLOR_WRITE);
  passes_.BeginOwnPass(frame, *framebuffer_, "dump preview", "dump preview");
  frame.list.setViewports(&kViewport, 1);
  frame.list.setScissors(&kScissor, 1);
  overlays_.BlitTo(frame, image.sampled.descriptor, canvas_.format, alpha);
}

}  // namespace sarn::native
