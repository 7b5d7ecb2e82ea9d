#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "native/backend/frame/cvars.h"

namespace sarn::native {

// Keeps a converter's scattered writes out of upload memory, which is write-combined on most GPUs.
// One thread at a time.
class ConversionScratch {
 public:
  // convert(uint8_t*) writes `bytes` bytes, which end up at `target`.
  template <typename Convert>
  void ConvertInto(uint8_t* target, size_t bytes, const Convert& convert) {
    if (SARN_GET(sarn_native_direct_convert) || bytes == 0) return convert(target);
    if (bytes_.size() < bytes) bytes_.resize(bytes);
    convert(bytes_.data());
    std::memcpy(target, bytes_.data(), bytes);
  }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace sarn::native
