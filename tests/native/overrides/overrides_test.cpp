// Every exported override of the host, around a game whose functions only note that they ran.
#include <fmt/core.h>
#include <gmock/gmock.h>
#include <quor/kernel/init.h>
#include <quor/runtime.h>

#include "base/status.h"
#include "native/probes/d3d_probe.h"
#include "sarn_hooks.h"
#include "tests/support/scoped_cvar.h"

namespace {

// Addresses of the game functions in the order they ran. Each check clears it first.
std::vector<uint32_t> g_reached;

void Reach(uint32_t address) { g_reached.push_back(address); }

}  // namespace

// Defines the game's side of an override, __imp__sub_, as a stub that notes its address, and only
// declares sub_, which the host defines. The address added below the list must not also be in it,
// or its stub would be defined twice.
#define GAME_FUNCTION(address)      \
  extern "C" PPCFunc sub_##address; \
  extern "C" void __imp__sub_##address(PPCContext&, uint8_t*) { Reach(0x##address); }
SARN_FOR_EACH_OVERRIDE(GAME_FUNCTION)
GAME_FUNCTION(823F30F0)

namespace sarn::native {
namespace {

using test::ScopedCvar;

#define OVERRIDE_ROW(address) {0x##address, sub_##address},
constexpr struct {
  uint32_t address;
  PPCFunc* function;
} kOverrides[] = {SARN_FOR_EACH_OVERRIDE(OVERRIDE_ROW)};

void ExpectEachToReachTheGameOnce(quor::memory::Memory& memory, uint32_t pointer) {
  for (const auto& [address, function] : kOverrides) {
    PPCContext ctx{};
    // Both argument registers point to zeroed guest memory, so an override that reads through them
    // finds zeros.
    ctx.r3.u64 = ctx.r4.u64 = pointer;
    g_reached.clear();
    function(ctx, memory.virtual_membase());
    EXPECT_THAT(g_reached, testing::ElementsAre(address)) << fmt::format("sub_{:08X}", address);
  }
}

TEST(Overrides, EachReachesTheGamesFunctionOnceAndEachProbeItsOwnSlot) {
  quor::Runtime runtime;
  ASSERT_FALSE(sarn::IsFailure(runtime.Setup({}, {.kernel_init = quor::kernel::InitializeKernel})));
  quor::memory::Memory& memory = *runtime.memory();
  const uint32_t zeros = memory.AllocateVirtual(0x10000);
  // Fixes the length of the table, so an override cannot drop out of the list unnoticed.
  ASSERT_EQ(std::size(kOverrides), 2881u + 49u);

  ExpectEachToReachTheGameOnce(memory, zeros);
  // The array keeps these values until the test ends, so they hold for the second pass and for the
  // probe checks.
  const ScopedCvar switches[] = {{"sarn_d3d_probe", "true"},
                                 {"sarn_wait_profile", "true"},
                                 {"sarn_native_stats", "true"},
                                 {"sarn_fps_limit", "0"},
                                 {"sarn_native", "shadow"}};
  ExpectEachToReachTheGameOnce(memory, zeros);

  ASSERT_EQ(Probes().size(), 2888u);
  std::vector<size_t> uncounted;
  // Each slot but the seven listed must have counted something. The "1," in the rows below shows
  // that just one of the two passes was counted.
  for (size_t slot = 0; slot < Probes().size(); ++slot) {
    if (Probes()[slot].Row(1).empty()) uncounted.push_back(slot);
  }
  EXPECT_THAT(uncounted, testing::ElementsAre(541, 581, 582, 589, 702, 811, 818));
  EXPECT_THAT(Probes()[0].Row(1), testing::StartsWith("837F0270,1,"));
  EXPECT_THAT(Probes()[221].Row(1), testing::StartsWith("83800000,1,"));
  EXPECT_THAT(Probes()[2887].Row(1), testing::StartsWith("8383FFC8,1,"));
}

}  // namespace
}  // namespace sarn::native
