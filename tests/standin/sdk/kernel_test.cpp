/*
 * Calls the kernel services as guest code does, by service address and with arguments and result
 * in registers, from the test's thread and from one guest thread. The guest thread counts its
 * wake-ups and keeps its last wait result in two atomics. These outlive the runtime, so they can
 * be checked after its destructor has ended the wait.
 */
#include <gtest/gtest.h>
#include <quor/kernel/init.h>
#include <quor/ppc/guest_abi.h>
#include <quor/runtime.h>
#include <quor/runtime/services.h>

#include <atomic>

#include "tests/support/wait_until.h"

namespace quor {
namespace {

using namespace guest;
using enum Service;

constexpr uint32_t kWaiterAddress = 0x82001000;
std::atomic<uint32_t> g_wakeups;
std::atomic<uint32_t> g_last_result;

uint32_t Call(Service service, uint32_t first = 0, uint32_t second = 0) {
  PPCContext ctx{};
  ctx.r3.u64 = first;
  ctx.r4.u64 = second;
  runtime::ResolveIndirectFunction(ServiceAddress(service))(ctx, nullptr);
  return ctx.r3.u32;
}

void Waiter(PPCContext& ctx, uint8_t* base) {
  // Touches the byte just below the stack pointer, which needs the new thread to have a writable
  // stack.
  base[ctx.r1.u32 - 1] = 1;
  while ((g_last_result = Call(kWait, ctx.r3.u32, kWaitForever)) == kWaitSignalled) ++g_wakeups;
}

TEST(Kernel, GuestThreadWaitsForEventsUntilTheRuntimeGoes) {
  {
    const PPCFuncMapping functions[] = {{kWaiterAddress, Waiter}, {}};
    Runtime runtime;
    ASSERT_EQ(
        runtime.Setup({.func_mappings = functions}, {.kernel_init = kernel::InitializeKernel}),
        kStatusSuccess);
    const uint32_t event = Call(kCreateEvent, /*manual reset*/ 0, 0);
    const uint32_t thread = Call(kCreateThread, kWaiterAddress, event);
    for (uint32_t i = 1; i <= 3; ++i) {
      Call(kSetEvent, event);
      // Waits for each wake-up before the next signal, because two signals in a row on an
      // auto-reset event can merge into one.
      ASSERT_TRUE(sarn::test::WaitUntil([i] { return g_wakeups == i; }));
    }
    EXPECT_EQ(Call(kWait, thread, 1), kWaitTimeout);

    const uint32_t manual = Call(kCreateEvent, 1, 1);
    EXPECT_EQ(Call(kWait, manual, 0) | Call(kWait, manual, 0), kWaitSignalled);
    Call(kCloseHandle, manual);
    EXPECT_EQ(Call(kWait, manual, 0), kWaitBadHandle);
    EXPECT_EQ(Call(kCreateThread, kWaiterAddress + 4), 0u);
  }
  EXPECT_EQ(g_wakeups, 3u);
  EXPECT_EQ(g_last_result, kWaitTerminated);
  EXPECT_EQ(system::kernel_state(), nullptr);
}

}  // namespace
}  // namespace quor
