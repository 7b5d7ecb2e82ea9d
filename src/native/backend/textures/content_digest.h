// What the texture cache learns of decoded bytes as they go by, so that none is read again.
#pragma once

#include <xxhash.h>

#include <cstring>
#include <span>

#include "native/xenos/texture_decode.h"

namespace sarn::native {

class ContentDigest final : public DecodeObserver {
 public:
  ContentDigest() { XXH3_64bits_reset(&state_); }

  void Decoded(std::span<const uint8_t> bytes) override {
    XXH3_64bits_update(&state_, bytes.data(), bytes.size());
    all_zero_ = all_zero_ && HoldsOnlyZeros(bytes);
  }

  // The same as the hash of all the bytes at once.
  uint64_t Hash() const { return XXH3_64bits_digest(&state_); }
  bool AllZero() const { return all_zero_; }

 private:
  static bool HoldsOnlyZeros(std::span<const uint8_t> data) {
    return data[0] == 0 && std::memcmp(data.data(), data.data() + 1, data.size() - 1) == 0;
  }

  XXH3_state_t state_;
  bool all_zero_ = true;
};

}  // namespace sarn::native
