/*
 * Keeps two maps by physical guest address: textures_ owns the host textures and never gives one
 * up, while histories_ points at those that lookups may still return. Beginning a resolve finds or
 * makes a texture of the wanted shape, gives it the next serial and, except for a depth pack,
 * stamps the address with a sample of guest memory. ResolveCurrent() compares that sample later
 * and drops the history when it differs. A host write-back puts its change between
 * MarkWrittenBack() and WriteBackLanded(), so that it does not count as the game's.
 */
#include "native/backend/targets/resolved_textures.h"

#include <algorithm>

#include "base/log.h"
#include "native/backend/watch/guest_hash.h"

namespace sarn::native {
namespace {

constexpr uint32_t kMinStampBytes = 256;
constexpr uint32_t kMaxOverwriteReports = 40;

// The shape keeps guest lengths; the scale is applied only here. More than one layer means a cube.
rhi::RenderTextureDesc DescribeTexture(const ResolvedShape& shape, bool storage) {
  using Flags = rhi::RenderTextureFlags;
  return {.width = ScaleLength(shape.width, shape.scale),
          .height = ScaleLength(shape.height, shape.scale),
          .mipLevels = shape.mips,
          .arraySize = shape.layers,
          .format = shape.format,
          .flags = Flags::RENDER_TARGET | (storage ? Flags::STORAGE : Flags::NONE) |
                   (shape.layers > 1 ? Flags::CUBE : Flags::NONE)};
}

}  // namespace

ResolvedTexture* ResolvedTextures::BeginResolve(Frame& frame, const TextureFetch& fetch,
                                                const ResolvedShape& shape, bool from_depth,
                                                bool want_storage) {
  const uint32_t address = fetch.BaseAddress() & PhysicalMemory::kAddressMask;
  // On failure the history of the address is untouched: the former latest texture and its stamp
  // stay in force.
  ResolvedTexture* const texture = Reuse(frame, address, shape, want_storage);
  if (!texture) return nullptr;
  texture->fetch = fetch;
  texture->from_depth = from_depth;

  History& history = histories_[address];
  history.latest = texture;
  // A later colour resolve leaves latest_depth alone, so a depth lookup still finds the older
  // depth texture.
  if (from_depth) history.latest_depth = texture;
  ResolveStamp& stamp = history.stamp;
  // One byte per texel at guest size, with a floor: 1280x720 gives 921600 bytes, 8x8 gives 256
  // instead of 64.
  stamp.bytes = std::max(kMinStampBytes, shape.width * shape.height);
  stamp.sample = SampleGuest(frame.memory, address, stamp.bytes);
  stamp.checked_frame = frame.number;
  return texture;
}

ResolvedTexture* ResolvedTextures::BeginDepthPack(Frame& frame, const ResolvedTexture& depth) {
  const ResolvedShape shape = {.kind = ResolvedShape::Kind::kDepthPack,
                               .format = rhi::RenderFormat::R8G8B8A8_UNORM,
                               .width = depth.shape.width,
                               .height = depth.shape.height,
                               .scale = depth.shape.scale};
  // Neither latest nor the stamp changes, so the address still stands for the depth resolve.
  // from_depth stays false on the pack, which is what lets LatestResolved() match it by size.
  return Reuse(frame, depth.address, shape, false);
}

ResolvedTexture* ResolvedTextures::Reuse(Frame& frame, uint32_t address, const ResolvedShape& shape,
                                         bool want_storage) {
  std::vector<std::unique_ptr<ResolvedTexture>>& known = textures_[address];
  auto found = std::ranges::find(known, shape, &ResolvedTexture::shape);
  if (found == known.end()) {
    std::unique_ptr<ResolvedTexture> created = Create(frame, address, shape, want_storage);
    if (!created) return nullptr;
    // Growth of the vector moves only the owning pointers, so the raw pointers held in histories_
    // stay valid.
    found = known.insert(known.end(), std::move(created));
    ++count_;
  }
  ResolvedTexture* const texture = found->get();
  texture->serial = ++serial_;
  std::vector<ResolvedTexture*>& findable = histories_[address].textures;
  // A reused texture is usually listed already; it is missing after ResolveCurrent() has erased
  // the history, and then comes back here.
  if (std::ranges::count(findable, texture) == 0) findable.push_back(texture);
  return texture;
}

std::unique_ptr<ResolvedTexture> ResolvedTextures::Create(Frame& frame, uint32_t address,
                                                          const ResolvedShape& shape,
                                                          bool want_storage) {
  auto texture = std::make_unique<ResolvedTexture>();
  Image& image = *texture;
  if (want_storage && storage_.HasRoomFor(shape)) {
    // A device need not offer storage in every format.
    image = images_.Create(DescribeTexture(shape, true));
    // An index is taken only once the image exists, because indices are never returned.
    if (image) texture->storage_index = storage_.Add(image);
  }
  if (!image) image = images_.Create(DescribeTexture(shape, false));
  if (!image) return nullptr;

  texture->address = address;
  texture->shape = shape;
  if (shape.layers > 1) {
    texture->cube =
        images_.CreateView(image, {.dimension = rhi::RenderTextureViewDimension::TEXTURE_CUBE});
  }
  // A resolve may cover just part of the texture; the rest must read as zero, not as undefined
  // contents.
  zero_filler_.ZeroTexture(frame, image);
  return texture;
}

const rhi::RenderFramebuffer* ResolvedTextures::ResolveFramebuffer(ResolvedTexture& texture,
                                                                   uint32_t slice, uint32_t level,
                                                                   bool discard) {
  // `discard` is part of the key because the load behaviour is fixed when the framebuffer is made.
  // A failed attempt leaves an invalid entry behind, so the next call tries again.
  auto& [view, framebuffer] = texture.attachments[{slice, level, discard}];
  if (!rhi::IsValid(framebuffer.get())) {
    view = texture.texture->createTextureView(
        {.mipLevels = 1, .mipSlice = level, .arraySize = 1, .arrayIndex = slice});
    const rhi::RenderTexture* const attachment = texture.texture.get();
    const rhi::RenderTextureView* const attachment_view = view.get();
    framebuffer = device_.createFramebuffer({.colorAttachments = &attachment,
                                             .colorAttachmentViews = &attachment_view,
                                             .colorAttachmentCount = 1,
                                             .colorLoadDontCare = discard});
  }
  return rhi::IsValid(framebuffer.get()) ? framebuffer.get() : nullptr;
}

ResolvedTexture* ResolvedTextures::Latest(uint32_t address) const {
  const auto found = histories_.find(address);
  return found == histories_.end() ? nullptr : found->second.latest;
}

ResolvedTexture* ResolvedTextures::LatestResolved(uint32_t address, bool depth, uint32_t width,
                                                  uint32_t height) const {
  const auto found = histories_.find(address);
  if (found == histories_.end()) return nullptr;
  const History& history = found->second;
  // The size is not compared for depth.
  if (depth && history.latest_depth) return history.latest_depth;

  ResolvedTexture* newest = nullptr;
  for (ResolvedTexture* texture : history.textures) {
    // A texture last written from depth is passed over even if its size fits. Of two matches with
    // serials 5 and 9, the one with 9 wins.
    const bool matches =
        texture->shape.width == width && texture->shape.height == height && !texture->from_depth;
    if (matches && (!newest || texture->serial > newest->serial)) newest = texture;
  }
  return newest ? newest : history.latest;
}

bool ResolvedTextures::ResolveCurrent(const Frame& frame, uint32_t address) {
  const auto found = histories_.find(address);
  if (found == histories_.end()) return true;
  ResolveStamp& stamp = found->second.stamp;
  // While a write-back is pending the memory may change at any moment by the host's hand, so the
  // sample proves nothing.
  if (stamp.written_back || stamp.checked_frame == frame.number) return true;
  if (SampleGuest(frame.memory, address, stamp.bytes) == stamp.sample) {
    stamp.checked_frame = frame.number;
    return true;
  }

  if (overwrite_reports_ < kMaxOverwriteReports) {
    ++overwrite_reports_;
    SARN_LOG_INFO(
        "[native] resolve at {:08X} overwritten by the CPU: sampling guest memory instead",
        address);
  }
  // Only the history goes. The textures stay in textures_, so pointers to them remain valid and
  // the next resolve of the same shape reuses one.
  histories_.erase(found);
  return false;
}

void ResolvedTextures::MarkWrittenBack(uint32_t address) {
  histories_[address].stamp.written_back = true;
}

void ResolvedTextures::WriteBackLanded(PhysicalMemory memory, uint32_t address) {
  const auto found = histories_.find(address);
  if (found == histories_.end()) return;
  ResolveStamp& stamp = found->second.stamp;
  // The new sample takes in the host's own bytes; against the old one, the next check would
  // mistake them for a write by the game.
  stamp.sample = SampleGuest(memory, address, stamp.bytes);
  stamp.written_back = false;
}

}  // namespace sarn::native
