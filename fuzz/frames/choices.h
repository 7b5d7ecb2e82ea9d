#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cmath>
#include <initializer_list>

#include "fuzz/fuzz.h"

namespace sarn::fuzz {

// Reads an input as a row of decisions. Once it is used up, each is the first and tamest.
class Choices {
 public:
  explicit Choices(Bytes input) : provider_(input.data(), input.size()) {}

  bool AreLeft() { return provider_.remaining_bytes() != 0; }

  uint32_t Word() { return provider_.ConsumeIntegral<uint32_t>(); }
  uint32_t Below(size_t limit) { return provider_.ConsumeIntegralInRange<uint32_t>(0, limit - 1); }
  bool OneIn(uint32_t count) { return Below(count) == count - 1; }

  template <typename T = uint32_t>
  T Pick(std::type_identity_t<std::initializer_list<T>> values) {
    return values.begin()[Below(values.size())];
  }

  // Mostly below the limit, now and then at an edge of the integers, or anything.
  uint32_t Number(uint32_t usual_limit) {
    if (!OneIn(16)) return Below(usual_limit);
    return OneIn(4) ? Word() : Pick({0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000, ~3u, ~0u});
  }

  float Float() {
    return OneIn(8) ? std::bit_cast<float>(Word())
                    : Pick<float>({0, 1, -1, 0.5f, 32, -360, 640, 1e30f, INFINITY, NAN});
  }

 private:
  FuzzedDataProvider provider_;
};

}  // namespace sarn::fuzz
