/*
 * Checks guest memory as guest and host code see it: the same physical bytes behind several
 * virtual windows, a report for the first write to an armed page, and heaps that hand out zeroed
 * blocks. Arm sets the range to watch, a write through a window leads to OnWrite, and that leaves
 * the range and the old byte in the fixture for the test to compare. Writes through the physical
 * base are not reported.
 */
#include <gmock/gmock.h>
#include <quor/memory.h>

#include <atomic>
#include <thread>

namespace quor::memory {
namespace {

using namespace guest;

class GuestMemory : public testing::Test {
 protected:
  static constexpr uint32_t kPage = 0x02345000;

  void SetUp() override {
    ASSERT_TRUE(memory_);
    memory_->RegisterPhysicalMemoryInvalidationCallback(OnWrite, this);
  }

  static std::pair<uint32_t, uint32_t> OnWrite(void* context, uint32_t address, uint32_t length,
                                               bool) {
    auto& self = *static_cast<GuestMemory*>(context);
    self.reported_ = {address, length};
    self.byte_when_reported_ = self.Physical(address);
    ++self.reports_;
    return {address, length};
  }

  void Arm(uint32_t address, uint32_t length) {
    memory_->EnablePhysicalMemoryAccessCallbacks(address, length, true, false);
  }
  // Volatile, so that each access really happens and in the written order; the compiler could
  // otherwise merge or drop the writes that the reports depend on.
  volatile uint8_t& Physical(uint32_t address) { return memory_->physical_membase()[address]; }
  volatile uint8_t& Virtual(uint32_t address) { return *memory_->TranslateVirtual(address); }

  std::unique_ptr<Memory> memory_ = Memory::Create();
  std::atomic<int> reports_ = 0;
  std::pair<uint32_t, uint32_t> reported_;
  uint8_t byte_when_reported_ = 0;
};

TEST_F(GuestMemory, ReportsTheFirstWriteThroughAnyWindowBeforeItLands) {
  uint8_t value = 0;
  // Window E maps with an offset of 0x1000, so its alias lies that much lower: kWindowE +
  // 0x02344000 is physical 0x02345000.
  for (const uint32_t alias : {kWindowA + kPage, kWindowC + kPage, kWindowE + kPage - 0x1000}) {
    reports_ = 0;
    Arm(kPage, 2 * kPageSize);
    Physical(kPage) = ++value;
    EXPECT_EQ(Virtual(alias), value);
    EXPECT_EQ(reports_, 0) << "neither a host write nor a read is reported";

    Virtual(alias) = 100;
    Virtual(alias + 1) = 101;
    EXPECT_EQ(reports_, 1);
    EXPECT_EQ(reported_, std::pair(kPage, kPageSize));
    EXPECT_EQ(byte_when_reported_, value);
    EXPECT_EQ(Physical(kPage), 100);
    EXPECT_EQ(memory_->GetPhysicalAddress(alias), kPage);

    Virtual(alias + kPageSize) = 1;
    EXPECT_EQ(reports_, 2) << "the next page stayed armed";
  }
}

TEST_F(GuestMemory, ReportsAPageOnceWhenThreadsRaceForIt) {
  constexpr uint32_t kPages = 200;
  Arm(kPage, kPages * kPageSize);
  {
    // The inner block joins the writers before the count is read. Their offsets 0, 8, 16 and 24
    // fall in the same page, so 800 writes must give just 200 reports.
    std::vector<std::jthread> writers;
    for (uint32_t thread = 0; thread < 4; ++thread) {
      writers.emplace_back([this, thread] {
        for (uint32_t i = 0; i < kPages; ++i)
          Virtual(kWindowA + kPage + i * kPageSize + thread * 8) = 1;
      });
    }
  }
  EXPECT_EQ(reports_, kPages);
}

TEST_F(GuestMemory, AllocatesZeroedMemoryInTheRightHeap) {
  const uint32_t plain = memory_->AllocateVirtual(100);
  EXPECT_EQ(memory_->GetPhysicalAddress(plain), Memory::kNoPhysicalAddress);
  const uint32_t physical = memory_->AllocatePhysical(100, 0x10000, kWindowE);
  EXPECT_EQ(memory_->GetPhysicalAddress(physical) % 0x10000, 0u);
  EXPECT_EQ(memory_->LookupHeap(physical)->host_address_offset(), 0x1000u);
  EXPECT_EQ(memory_->LookupHeap(0x1000), nullptr);

  for (const uint32_t address : {plain, physical}) {
    Virtual(address) = 7;
    EXPECT_TRUE(memory_->Free(address));
    EXPECT_FALSE(memory_->Free(address));
  }
  // The freed blocks are expected back at the same addresses, so the 7 written above would show if
  // they were not cleared.
  EXPECT_EQ(memory_->AllocateVirtual(100), plain);
  EXPECT_EQ(memory_->AllocatePhysical(100, 0x10000, kWindowE), physical);
  EXPECT_EQ(Virtual(plain) + Virtual(physical), 0);
  EXPECT_EQ(memory_->AllocatePhysical(0xFFFFFFFF), 0u);
  // A second Memory is refused while the fixture still holds its own.
  EXPECT_EQ(Memory::Create(), nullptr);
}

}  // namespace
}  // namespace quor::memory
