/*
 * Keeps host images for guest textures, keyed by fetch constant, and hands out their bindless
 * descriptors. Descriptor tries a cheap proof that the guest memory is unchanged, Revalidate a
 * full one; failing both, Refresh decodes the texture and Upload copies it to the GPU if its
 * content differs. decoder_ and decoded_ hold the state of the texture prepared last, so Prepare,
 * Write and Upload have to run in this order for one fetch at a time. Eviction follows two
 * separate limits, bytes and free descriptors.
 */
#include "native/backend/textures/texture_cache.h"

#include <xxhash.h>

#include <algorithm>
#include <optional>

#include "base/log.h"
#include "native/backend/frame/cvars.h"
#include "native/backend/textures/content_digest.h"
#include "native/backend/textures/eviction.h"

namespace sarn::native {
namespace {

constexpr uint64_t kMiB = 1 << 20;
constexpr int32_t kMinBudgetMiB = 64;
constexpr uint64_t kUploadAlignment = 512;
constexpr size_t kMaxKeptDecodeBytes = 24 * kMiB;
constexpr uint32_t kMaxZeroReports = 40;

// What cannot be decoded never can; what the device refuses may fit once something is evicted.
constexpr uint64_t kNever = UINT64_MAX;
constexpr uint64_t kRetryFrames = kBudgetInterval;

// Below a tenth of the array, idle textures go until a fifth of it is free.
constexpr size_t kFewDescriptors = kTextureDescriptors / 10;
constexpr size_t kEnoughDescriptors = kTextureDescriptors / 5;
constexpr uint64_t kDescriptorIdleFrames = 600;

double InMiB(uint64_t bytes) { return static_cast<double>(bytes) / kMiB; }

rhi::RenderTextureDesc DescribeTexture(const DecodedTexture& decoded) {
  return {.dimension = decoded.is_3d ? rhi::RenderTextureDimension::TEXTURE_3D
                                     : rhi::RenderTextureDimension::TEXTURE_2D,
          .width = decoded.width,
          .height = decoded.height,
          .depth = decoded.depth,
          .mipLevels = decoded.mip_count,
          .format = decoded.format};
}

}  // namespace

std::optional<TextureCache::Staging> TextureCache::Stage(Frame& frame, uint64_t bytes) {
  if (const auto allocation = frame.upload.Allocate(bytes, kUploadAlignment)) {
    return Staging{allocation->Reference(), allocation->data, true};
  }
  std::optional<MappedBuffer> staging =
      MappedBuffer::Create(device_, bytes, rhi::RenderBufferFlags::NONE);
  if (!staging) return std::nullopt;
  // Built before the move below empties staging->buffer. The caller goes on using these raw
  // pointers for the write and the copy, while frame.retired owns the buffer.
  const Staging room = {{staging->buffer.get(), 0}, staging->data, false};
  frame.retired.Retire(std::move(staging->buffer));
  return room;
}

size_t TextureCache::FetchHash::operator()(const TextureFetch& fetch) const {
  return XXH3_64bits(fetch.dword, sizeof fetch.dword);
}

uint64_t TextureCache::BudgetBytes() {
  // The floor is applied before the multiplication, so a negative setting gives 64 MiB instead of
  // wrapping to a huge unsigned number.
  return std::max(SARN_GET(sarn_native_texture_budget_mb), kMinBudgetMiB) * kMiB;
}

uint32_t TextureCache::Descriptor(Frame& frame, const TextureFetch& fetch) {
  CachedTexture& entry = Entry(fetch);
  entry.last_use = frame.number;
  ++frame.period.textures.lookups;

  const bool is_3d = fetch.Dimension() == GuestDimension::k3D;
  // next_attempt is the first frame in which the entry may be checked again: 0 means at once,
  // kNever not at all. An entry that is not due still returns the image it has.
  const bool due = frame.number >= entry.next_attempt;
  if (due && !entry.image && descriptors_.Available() == 0) {
    // Not worth decoding; tried again once eviction has freed an index.
    const uint32_t overflow = descriptors_.AllocDescriptor();
    return is_3d ? kNull3dDescriptor : overflow;
  }
  // Without an image there is nothing a proof could keep valid, so Revalidate runs in any case.
  if (due && !(entry.image && entry.proof.HoldsCheaply(frame, entry.bytes))) {
    Revalidate(frame, fetch, entry);
  }
  // A failed refresh does not remove an older image, so its previous texels stay in use.
  if (entry.image) return entry.image.sampled.descriptor;
  return is_3d ? kNull3dDescriptor : kNull2dDescriptor;
}

bool TextureCache::IsAllZero(const TextureFetch& fetch) const {
  const auto entry = entries_.find(fetch);
  return entry != entries_.end() && entry->second.all_zero;
}

// A fetch without usable ranges gets an entry too, so that later lookups end early. The reference
// survives the insertion of other entries, because unordered_map does not move its elements, but
// not the eviction of this one.
TextureCache::CachedTexture& TextureCache::Entry(const TextureFetch& fetch) {
  if (const auto known = entries_.find(fetch); known != entries_.end()) return known->second;
  const std::optional<TextureRanges> ranges = GuestTextureRanges(fetch);
  CachedTexture entry = {.proof = TextureProof(ranges.value_or(TextureRanges{})),
                         .next_attempt = ranges ? 0 : kNever};
  return entries_.emplace(fetch, std::move(entry)).first->second;
}

void TextureCache::Revalidate(Frame& frame, const TextureFetch& fetch, CachedTexture& entry) {
  // Taken before Refresh reads the memory. If the game writes in between, the accepted proof
  // describes the older bytes, and a later full check can notice the change.
  const TextureProof::Found found = entry.proof.FullCheck(frame, pre_hasher_, entry.bytes);
  if ((entry.image && entry.proof.Matches(found)) || Refresh(frame, fetch, entry)) {
    entry.proof.Accept(frame, pre_hasher_, found, entry.bytes);
  }
  if (kept_.capacity() > kMaxKeptDecodeBytes) kept_ = {};
}

bool TextureCache::Refresh(Frame& frame, const TextureFetch& fetch, CachedTexture& entry) {
  const ScopedTimer timer(frame.stats.texture_miss_ms);
  if (!decoder_.Prepare(frame.memory, fetch, decoded_)) {
    entry.next_attempt = kNever;
    return false;
  }
  // Decoded straight to where the GPU copies it from, and hashed on the way.
  const std::optional<Staging> staging = Stage(frame, decoder_.bytes());
  ContentDigest digest;
  if (staging) {
    decoder_.Write(staging->data, &digest);
  } else {
    // Without room to upload, the texture may still prove to be unchanged.
    kept_.resize(decoder_.bytes());
    decoder_.Write(kept_.data(), &digest);
  }
  // The guest's ranges hold more than the texels: padding, and levels that are not decoded.
  const uint64_t content_hash = digest.Hash();
  if (entry.image && content_hash == entry.content_hash) {
    // No copy was recorded from this ring space, so it can be used again. A separate staging
    // buffer already belongs to frame.retired.
    if (staging && staging->in_ring) frame.upload.GiveBack(decoder_.bytes());
    return true;
  }

  entry.all_zero = digest.AllZero();
  if (entry.all_zero) ReportAllZero(frame, fetch);
  if (!staging || !Upload(frame, *staging, entry)) {
    // A failure in frame 1000 is tried again in frame 1060. The budget is enforced every 60
    // frames, so one such pass, here in frame 1020, falls into the wait.
    entry.next_attempt = frame.number + kRetryFrames;
    return false;
  }
  // Stored only once the upload is recorded. Otherwise the next Refresh would take an image with
  // old texels for current.
  entry.content_hash = content_hash;
  return true;
}

bool TextureCache::Upload(Frame& frame, const Staging& staged, CachedTexture& entry) {
  // The image is created once and later uploads overwrite it, so its descriptor stays the same and
  // its bytes are counted in bytes_ a single time.
  if (!entry.image) {
    entry.image = images_.Create(DescribeTexture(decoded_), decoded_.swizzle);
    if (!entry.image) return false;
    entry.bytes = decoder_.bytes();
    bytes_ += entry.bytes;
  }

  using Location = rhi::RenderTextureCopyLocation;
  passes_.Transition(frame, entry.image, rhi::RenderTextureLayout::COPY_DEST);
  for (uint32_t level = 0; level < decoded_.mip_count; ++level) {
    const DecodedTexture::Mip& mip = decoded_.mips[level];
    frame.list.copyTextureRegion(
        Location::Subresource(entry.image.texture.get(), level),
        Location::PlacedFootprint(staged.reference.ref, decoded_.format, mip.width, mip.height,
                                  decoded_.depth, mip.width, staged.reference.offset + mip.offset));
  }
  passes_.Transition(frame, entry.image, rhi::RenderTextureLayout::SHADER_READ);
  ++frame.stats.texture_uploads;
  return true;
}

// Reads the size from decoded_, so it has to be called before another texture is prepared.
void TextureCache::ReportAllZero(const Frame& frame, const TextureFetch& fetch) {
  if (zero_reports_ == kMaxZeroReports) return;
  ++zero_reports_;
  SARN_LOG_INFO("[native] texture {:08X} ({}x{}, format {}) is all zero at frame {}",
                fetch.BaseAddress() & PhysicalMemory::kAddressMask, decoded_.width, decoded_.height,
                static_cast<uint32_t>(fetch.Format()), frame.number);
}

void TextureCache::EvictTextures(Frame& frame) {
  if (frame.number % kBudgetInterval == 0) EvictTexturesOverBudget(frame);
  if (descriptors_.Available() < kFewDescriptors) EvictForDescriptors(frame);
}

void TextureCache::EvictTexturesOverBudget(Frame& frame) {
  const uint64_t budget = BudgetBytes();
  if (bytes_ <= budget) return;
  const uint64_t bytes_before = bytes_;
  const size_t size_before = size();
  // With a budget of 100 MiB, nothing goes up to 100; above that, the oldest textures go until at
  // most 80 are left or no idle ones remain.
  for (const Entries::iterator entry : OldestFirst(frame.number, kBudgetIdleFrames)) {
    if (bytes_ <= EvictionTarget(budget)) break;
    Evict(frame, entry);
  }
  if (!IsBudgetReportLogged(++budget_reports_)) return;
  SARN_LOG_INFO("[native] texture budget: released {} textures ({:.0f} MB), {} cached ({:.0f} MB)",
                size_before - size(), InMiB(bytes_before - bytes_), size(), InMiB(bytes_));
}

void TextureCache::EvictForDescriptors(Frame& frame) {
  const size_t available = descriptors_.Available();
  const size_t size_before = size();
  size_t returned = 0;
  for (const Entries::iterator entry : OldestFirst(frame.number, kDescriptorIdleFrames)) {
    if (available + returned >= kEnoughDescriptors) break;
    // Evicted descriptors come back only after this frame, so Available() would not show them and
    // the loop counts them itself. The test has to precede Evict, which erases the entry.
    if (entry->second.image.sampled.IsBound()) ++returned;
    Evict(frame, entry);
  }
  SARN_LOG_INFO(
      "[native] texture cache: {} free descriptors left, released {} textures idle for {}+ frames "
      "({} descriptors back after this frame; {} released so far, {} cached)",
      available, size_before - size(), kDescriptorIdleFrames, returned, evicted_, size());
}

// The callers erase entries while they walk this list, which works because erasing from an
// unordered_map invalidates only the iterators to the erased element. frame_number must not lie
// before any last_use, or the unsigned difference would wrap and the entry would look idle.
std::vector<TextureCache::Entries::iterator> TextureCache::OldestFirst(uint64_t frame_number,
                                                                       uint64_t idle_frames) {
  std::vector<Entries::iterator> idle;
  for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
    if (frame_number - entry->second.last_use >= idle_frames) idle.push_back(entry);
  }
  std::ranges::sort(idle, {}, [](Entries::iterator entry) { return entry->second.last_use; });
  return idle;
}

void TextureCache::Evict(Frame& frame, Entries::iterator entry) {
  // Taken off at once, although the image itself only goes to frame.retired, so the budget loop
  // sees its progress.
  bytes_ -= entry->second.bytes;
  entry->second.image.Retire(frame.retired);
  entries_.erase(entry);
  ++evicted_;
}

}  // namespace sarn::native
