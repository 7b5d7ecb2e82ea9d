#pragma once

#include <algorithm>
#include <cstdint>

namespace sarn::native {

// The count, average and maximum of some measurements. All 0 while there are none.
class Tally {
 public:
  void Add(double value) {
    ++count_;
    sum_ += value;
    max_ = std::max(max_, value);
  }

  uint32_t count() const { return count_; }
  double max() const { return max_; }
  double average() const { return Share(sum_); }
  // A total spread over as many measurements.
  double Share(double total) const { return count_ > 0 ? total / count_ : 0; }

 private:
  uint32_t count_ = 0;
  double sum_ = 0;
  double max_ = 0;
};

}  // namespace sarn::native
