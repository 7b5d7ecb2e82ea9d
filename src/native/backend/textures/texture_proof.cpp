/*
 * Tests a cached texture against guest memory with the cheapest evidence first: a recent proof,
 * the write watch, then a sampled hash. What these cannot settle is left to FullCheck(). Accept()
 * stores the hashes, epoch and frame number of such a check as the baseline for the later cheap
 * ones.
 */
#include "native/backend/textures/texture_proof.h"

#include <algorithm>

#include "native/backend/frame/cvars.h"
#include "native/backend/watch/guest_hash.h"
#include "native/backend/watch/write_watch.h"

namespace sarn::native {
namespace {

// A setting of zero or less means one frame, and a negative one cannot turn into a huge unsigned
// interval.
uint64_t AtLeastOne(int32_t frames) { return std::max(frames, 1); }

}  // namespace

bool TextureProof::HoldsCheaply(Frame& frame, uint64_t bytes) {
  if (WasProvenRecently(frame.number, bytes)) return true;
  if (SARN_GET(sarn_native_exact_cache)) return false;
  return HoldsByWatch(frame) || HoldsBySample(frame, bytes);
}

TextureProof::Found TextureProof::FullCheck(Frame& frame, const PreHasher& pre_hasher,
                                            uint64_t bytes) {
  Found found;
  // Armed before hashing, so that no write falls between the two.
  if (write_watch::Enabled() && !SARN_GET(sarn_native_exact_cache)) found.watch_epoch = Arm();
  ++frame.period.textures.full_checks;
  frame.period.textures.full_bytes += bytes;

  PreHashItem item = {.buffer = {}, .texture = ranges_};
  if (const PreHashItem* ready = pre_hasher.PreHashed(frame, ticket_)) {
    item = *ready;
  } else {
    const ScopedTimer timer(frame.period.textures.full_ms);
    item.Compute(frame.memory);
  }
  found.hash = item.hash;
  found.sampled = item.sampled;
  return found;
}

void TextureProof::Accept(const Frame& frame, PreHasher& pre_hasher, const Found& found,
                          uint64_t bytes) {
  guest_hash_ = found.hash;
  sampled_hash_ = found.sampled;
  watch_epoch_ = found.watch_epoch;
  last_valid_ = last_sampled_match_ = last_full_check_ = frame.number;
  // Small textures get no spot checks, so without the watch they need a full hash in each frame of
  // use. Listing them lets FullCheck() pick up a digest that is ready.
  if (bytes <= kSmallResourceBytes) {
    ticket_ = pre_hasher.ListForNextFrame(frame, {.buffer = {}, .texture = ranges_});
  }
}

// With an interval of 4, a match in frame 100 covers frames 101 to 103, and frame 104 must check
// again. An interval of 1 covers only the frame of the match.
bool TextureProof::WasProvenRecently(uint64_t frame_number, uint64_t bytes) const {
  const uint64_t sample_interval =
      bytes > kSmallResourceBytes ? AtLeastOne(SARN_GET(sarn_native_texture_sample_frames)) : 1;
  return last_valid_ == frame_number || frame_number - last_sampled_match_ < sample_interval;
}

bool TextureProof::HoldsByWatch(Frame& frame) {
  const auto clean = [this](GuestRange range) {
    return write_watch::Clean(range.address, range.bytes, watch_epoch_);
  };
  // A clean answer below advances last_valid_ but not last_full_check_, so the watch alone is
  // believed for at most kTrustedFrames after a full hash.
  if (!write_watch::Enabled() || frame.number - last_full_check_ > write_watch::kTrustedFrames) {
    return false;
  }
  // Clean() is false for an empty range, so absent mips must be skipped or the texture would never
  // pass.
  if (!clean(ranges_.base) || (ranges_.mips.bytes != 0 && !clean(ranges_.mips))) return false;

  ++frame.period.write_watch.clean_textures;
  if (SARN_GET(sarn_native_write_watch_verify)) VerifyWatch(frame);
  last_valid_ = frame.number;
  return true;
}

bool TextureProof::HoldsBySample(Frame& frame, uint64_t bytes) {
  if (bytes <= kSmallResourceBytes) return false;
  // A sampled match does not advance last_valid_, as a change between the pieces goes unseen. With
  // a setting of 60 and last_valid_ at 100, spot checks are accepted up to frame 159.
  if (frame.number - last_valid_ >= AtLeastOne(SARN_GET(sarn_native_texture_recheck_frames))) {
    return false;
  }
  ++frame.period.textures.sampled_checks;
  const ScopedTimer timer(frame.period.textures.sampled_ms);
  if (HashGuestTexture(frame.memory, ranges_, HashDepth::kSampled) != sampled_hash_) return false;
  last_sampled_match_ = frame.number;
  return true;
}

// Only counts mismatches; HoldsByWatch() still answers true. A disarmed page means that a write
// was reported after Clean() had answered, otherwise the watch missed the change.
void TextureProof::VerifyWatch(Frame& frame) const {
  if (HashGuestTexture(frame.memory, ranges_, HashDepth::kFull) == guest_hash_) return;
  const bool pending = write_watch::Pending(ranges_.base.address, ranges_.base.bytes) ||
                       write_watch::Pending(ranges_.mips.address, ranges_.mips.bytes);
  PeriodStats::WriteWatch& counts = frame.period.write_watch;
  ++(pending ? counts.written_after_harvest : counts.missed_changes);
}

// One epoch serves both ranges. The base is armed first, so its epoch is the older one: with 7 for
// the base and 9 for the mips, 7 is kept, which can only make the mips look changed. If either
// range cannot be watched, the result is 0.
uint64_t TextureProof::Arm() const {
  const uint64_t epoch = write_watch::Watch(ranges_.base.address, ranges_.base.bytes);
  if (epoch != 0 && ranges_.mips.bytes != 0 &&
      write_watch::Watch(ranges_.mips.address, ranges_.mips.bytes) == 0) {
    return 0;
  }
  return epoch;
}

}  // namespace sarn::native
