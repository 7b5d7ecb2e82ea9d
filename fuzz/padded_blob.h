#pragma once

#include <algorithm>

#include "fuzz/fuzz.h"
#include "launcher/sources/blob.h"

namespace sarn::fuzz {

// An input between two runs of zeros, so that it need not hold what a format leaves unused.
class PaddedBlob final : public loader::Blob {
 public:
  PaddedBlob(uint64_t before, Bytes bytes, uint64_t after)
      : start_(before), bytes_(bytes), size_(before + bytes.size() + after) {}

  bool Read(uint64_t offset, std::span<uint8_t> buffer) override {
    if (offset > size_ || buffer.size() > size_ - offset) return false;
    std::fill_n(buffer.data(), buffer.size(), uint8_t{0});
    const uint64_t first = std::max(offset, start_);
    const uint64_t end = std::min(offset + buffer.size(), start_ + bytes_.size());
    if (first < end) std::copy_n(&bytes_[first - start_], end - first, &buffer[first - offset]);
    return true;
  }

  uint64_t Size() const override { return size_; }

 private:
  uint64_t start_;
  Bytes bytes_;
  uint64_t size_;
};

}  // namespace sarn::fuzz
