/*
 * Times a million calls of an overridden guest function against a plain forwarder.
 */
#include "base/override.h"
#include "bench/bench.h"

extern "C" PPCFunc sub_837F0270;
SARN_IMPORT_GUEST_FUNCTION(837F0270);

namespace sarn {
namespace {

constexpr int kCalls = 1'000'000;

void Forward(PPCContext& ctx, uint8_t* base) { __imp__sub_837F0270(ctx, base); }

// noipa keeps the compiler from building a separate loop for each callee, so both sides make the
// same indirect calls.
[[gnu::noipa]] void CallRepeatedly(PPCFunc* function) {
  PPCContext ctx{};
  for (int i = 0; i < kCalls; ++i) function(ctx, nullptr);
}

}  // namespace

// Floor: an override that only forwards the call.
SARN_BENCHMARK(probe_off) {
  return bench::Compare(
      "ns/call", kCalls, [] { CallRepeatedly(sub_837F0270); }, [] { CallRepeatedly(Forward); });
}

}  // namespace sarn
