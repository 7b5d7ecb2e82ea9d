#include "tests/standin/tools/hash_pin.h"

#include <array>
#include <vector>

#ifndef XXH_INLINE_ALL
#define XXH_INLINE_ALL
#endif
#include <xxhash.h>

// XXH3 adds each input word to its neighbour's accumulator, and adds the product of the keyed
// word's halves to its own. A word that differs from its key in one half only makes that product
// zero, so the two pinned stripes set the low and the high half of accumulators 0 and 1 freely.
// With the first keyed to 1, the second reaches the invertible final mix unchanged.

namespace guest_shader {
namespace {

constexpr uint64_t kLowHalf = 0xFFFFFFFF;
using Accumulators = std::array<uint64_t, 8>;

Accumulators Accumulate(const Shader& shader) {
  std::vector<unsigned char> bytes(ContainerSize(shader));
  WriteContainer(shader, bytes.data());
  alignas(64) Accumulators acc = XXH3_INIT_ACC;
  XXH3_hashLong_internal_loop(acc.data(), bytes.data(), bytes.size(), XXH3_kSecret,
                              sizeof(XXH3_kSecret), XXH3_accumulate, XXH3_scrambleAcc);
  return acc;
}

uint64_t Secret(size_t offset) { return XXH_readLE64(XXH3_kSecret + offset); }
uint64_t MergeKey(size_t lane) { return Secret(XXH_SECRET_MERGEACCS_START + 8 * lane); }

uint64_t UndoAvalanche(uint64_t hash) {
  constexpr uint64_t kMultiplier = 0x165667919E3779F9;
  uint64_t inverse = kMultiplier;
  for (int i = 0; i < 5; ++i) inverse *= 2 - kMultiplier * inverse;
  hash = (hash ^ hash >> 32) * inverse;
  return hash ^ hash >> 37;
}

}  // namespace

HashPin FindHashPin(Stage stage, const char* source, uint64_t hash) {
  constexpr size_t kStripesBeforeLast = layout::kHashBlock / layout::kHashStripe - 2;
  constexpr size_t kFirstKey = kStripesBeforeLast * XXH_SECRET_CONSUME_RATE;
  constexpr size_t kLastKey = sizeof(XXH3_kSecret) - XXH_STRIPE_LEN - XXH_SECRET_LASTACC_START;
  HashPin pin = {
      {Secret(kFirstKey), Secret(kFirstKey + 8), Secret(kLastKey), Secret(kLastKey + 8)}};
  const Shader shader = {stage, source, &pin};
  const Accumulators acc = Accumulate(shader);

  uint64_t rest = UndoAvalanche(hash) - uint64_t{ContainerSize(shader)} * XXH_PRIME64_1;
  for (size_t lane = 2; lane < acc.size(); lane += 2) {
    rest -= XXH3_mul128_fold64(acc[lane] ^ MergeKey(lane), acc[lane + 1] ^ MergeKey(lane + 1));
  }
  const uint64_t wanted[] = {1 ^ MergeKey(0), rest ^ MergeKey(1)};
  for (size_t lane = 0; lane < 2; ++lane) {
    unsigned long long& low = pin.words[lane ^ 1];
    const uint64_t missing = wanted[lane] - acc[lane];
    const uint64_t new_low = (low & ~kLowHalf) | ((low + missing) & kLowHalf);
    pin.words[2 + (lane ^ 1)] += missing - (new_low - low);
    low = new_low;
  }
  return pin;
}

}  // namespace guest_shader
