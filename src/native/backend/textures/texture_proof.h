#pragma once

#include <cstdint>

#include "native/backend/frame/frame.h"
#include "native/backend/textures/pre_hasher.h"

namespace sarn::native {

// Shows, as cheaply as the settings allow, that guest memory still holds what a cached texture was
// decoded from. `bytes` is everywhere the size of the decoded texture. Render thread only.
class TextureProof {
 public:
  explicit TextureProof(const TextureRanges& ranges) : ranges_(ranges) {}

  // By an earlier proof, the write watch or a spot check. False says nothing either way.
  bool HoldsCheaply(Frame& frame, uint64_t bytes);

  // What a full check found, and the watch that it armed.
  struct Found {
    uint64_t hash = 0;
    uint64_t sampled = 0;
    uint64_t watch_epoch = 0;
  };

  // Hashes all of the texture, and arms the watch. Give the result to the two below; until Accept()
  // the proof stands for what it stood for before.
  Found FullCheck(Frame& frame, const PreHasher& pre_hasher, uint64_t bytes);
  bool Matches(const Found& found) const { return found.hash != 0 && found.hash == guest_hash_; }
  // The cached texture now stands for the data that was found.
  void Accept(const Frame& frame, PreHasher& pre_hasher, const Found& found, uint64_t bytes);

 private:
  bool WasProvenRecently(uint64_t frame_number, uint64_t bytes) const;
  bool HoldsByWatch(Frame& frame);
  bool HoldsBySample(Frame& frame, uint64_t bytes);
  void VerifyWatch(Frame& frame) const;
  uint64_t Arm() const;

  TextureRanges ranges_;
  uint64_t guest_hash_ = 0;
  uint64_t sampled_hash_ = 0;
  uint64_t watch_epoch_ = 0;
  PreHashTicket ticket_;

  // Frame numbers.
  uint64_t last_valid_ = 0;
  uint64_t last_sampled_match_ = 0;
  uint64_t last_full_check_ = 0;
};

}  // namespace sarn::native
