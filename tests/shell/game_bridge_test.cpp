/*
 * Tests guest calls into the host directly, without running a game: the service trap that logs
 * guest text, and the check of the global lock.
 */
#include <gmock/gmock.h>
#include <quor/logging.h>
#include <quor/memory.h>
#include <quor/ppc/guest_abi.h>

#include <cstring>
#include <future>

#include "tests/support/log_lines.h"

namespace {

TEST(GameBridge, ServiceTrapPrintsExactlyItsLengthAndSurvivesAWildPointer) {
  quor::InitLogging({.level = "debug"});
  const auto memory = quor::memory::Memory::Create();
  const uint32_t text = memory->AllocateVirtual(16);
  std::memcpy(memory->TranslateVirtual(text), "hello, world", 12);
  const sarn::test::LogLines log;
  PPCContext ctx{};
  // Only the low 16 bits count as the length: 0x10005 gives 5, so "hello" is printed out of the 12
  // bytes.
  ctx.r4.u64 = 0x10005;
  for (const uint32_t address : {text, 0x1000u, 0xFFFFFFFEu}) {
    // The upper half of the register is filled to show that the address comes from the lower 32
    // bits.
    ctx.r3.u64 = 0xFFFFFFFF00000000 | address;
    sarnfs_trap(ctx, memory->virtual_membase(), 26);
  }
  EXPECT_THAT(log.Containing("trap"),
              testing::ElementsAre("(service trap) hello", "(service trap) ", "(service trap) "));
}

TEST(GameBridge, LockCheckWaitsForAnotherHolder) {
  sarnfs_global_lock_enter();
  std::future<uint64_t> other = std::async(std::launch::async, sarnfs_global_lock_check);
  // Still waiting after 50 ms means that the other thread is held up by the lock taken here.
  EXPECT_EQ(other.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  sarnfs_global_lock_leave();
  EXPECT_EQ(other.get(), 0x8000u);
}

}  // namespace
