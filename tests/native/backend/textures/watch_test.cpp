/*
 * Tests how written guest pages are noticed and how texture data is hashed ahead of use. PageWatch
 * is driven alone first, with a callback that records what it arms: Watch() arms pages and hands
 * out an epoch, OnWrite() and Touch() dirty them, and Clean() tells whether a range has gone
 * unwritten since that epoch. Then write_watch meets real stores from another thread, and HashPool
 * is compared with plain XXH3 hashes.
 */
#include <gmock/gmock.h>
#include <xxhash.h>

#include <atomic>
#include <numeric>
#include <thread>
#include <vector>

#include "native/backend/textures/hash_pool.h"
#include "native/backend/watch/write_watch.h"
#include "tests/native/backend/support/guest_heap.h"
#include "tests/support/scoped_cvar.h"
#include "tests/support/wait_until.h"

namespace sarn::native {
namespace {

using testing::ElementsAre;
using testing::Pair;

constexpr uint32_t kPage = 4096;
constexpr uint32_t kStart = 5000 * kPage;
constexpr uint32_t kEnd = PhysicalMemory::kSize;

class PageWatchTest : public testing::Test {
 protected:
  // Address 0 lies below the range the watch accepts, so this opens the watch without dirtying a
  // page under test.
  void ReportFirstWrite() { watch_.OnWrite(0, 1); }

  std::vector<std::pair<uint32_t, uint32_t>> armed_;
  PageWatch watch_{
      [this](uint32_t address, uint32_t bytes) { armed_.emplace_back(address, bytes); }};
};

TEST_F(PageWatchTest, WatchesOnlyRangesInsideItsBoundsAndOnlyAfterTheFirstWrite) {
  EXPECT_EQ(watch_.Watch(kStart, 1), 0u);
  EXPECT_FALSE(watch_.Clean(kStart, 1, 0));
  ReportFirstWrite();

  EXPECT_EQ(watch_.Watch(kStart, 1), 1u);
  EXPECT_EQ(watch_.Watch(kStart, 0), 0u);
  EXPECT_EQ(watch_.Watch((16 << 20) - 1, 2), 0u);
  // A mirrored address counts as its physical one, and the last page just fits. Below, one byte
  // more is refused, and so is a length whose 32-bit end would wrap around to just under kStart.
  EXPECT_EQ(watch_.Watch(0xA0000000 + kEnd - kPage, kPage), 1u);
  EXPECT_EQ(watch_.Watch(kEnd - kPage, kPage + 1), 0u);
  EXPECT_EQ(watch_.Watch(kStart, UINT32_MAX), 0u);
  EXPECT_FALSE(watch_.Clean(kEnd - kPage, kPage + 1, 1));
}

TEST_F(PageWatchTest, ArmsOnlyTheRunsThatAreNotArmed) {
  // Eight bytes inside page 2 arm that whole page. The next range runs from byte 1 of page 0 to
  // the end of page 3, so it arms pages 0 and 1 as one run and page 3 as another; the last call
  // finds nothing left to arm.
  watch_.Watch(kStart + 2 * kPage + 100, 8);
  armed_.clear();
  watch_.Watch(kStart + 1, 4 * kPage - 1);
  watch_.Watch(kStart, 4 * kPage);
  EXPECT_THAT(armed_, ElementsAre(Pair(kStart, 2 * kPage), Pair(kStart + 3 * kPage, kPage)));
}

TEST_F(PageWatchTest, AWriteDirtiesAndDisarmsItsPagesAndATouchOnlyDirtiesThem) {
  ReportFirstWrite();
  const uint64_t epoch = watch_.Watch(kStart, 3 * kPage);
  watch_.OnWrite(kEnd + kStart, kPage);
  EXPECT_TRUE(watch_.Clean(kStart, 3 * kPage, epoch));
  EXPECT_FALSE(watch_.Pending(kStart, 3 * kPage));

  // This is the last byte of page 1, so a range reaching one byte into that page fails while pages
  // 0 and 2 still pass.
  watch_.OnWrite(kStart + 2 * kPage - 1, 1);
  EXPECT_FALSE(watch_.Clean(kStart, kPage + 1, epoch));
  EXPECT_TRUE(watch_.Pending(kStart, kPage + 1));
  EXPECT_TRUE(watch_.Clean(kStart, kPage, epoch));
  EXPECT_TRUE(watch_.Clean(kStart + 2 * kPage, kPage, epoch));

  watch_.Touch(kStart, 1);
  EXPECT_FALSE(watch_.Clean(kStart, kPage, epoch));
  EXPECT_FALSE(watch_.Pending(kStart, kPage));

  // Begins on the next to last page and is cut off at the end of memory, so it adds two pages. Of
  // the four writes reported here, three count as faults.
  watch_.OnWrite(kEnd - kPage - 1, UINT32_MAX);
  const PageWatch::Stats stats = watch_.TakeStats();
  EXPECT_EQ(std::pair(stats.faults, stats.pages), std::pair(uint64_t{3}, uint64_t{4}));
  EXPECT_EQ(watch_.TakeStats().faults, 0u);
}

// The write covers many pages and the watcher its last one, which holds the window wide open.
TEST_F(PageWatchTest, APageIsNeverCleanWithoutBeingArmed) {
  constexpr uint32_t kLastPage = kEnd - kPage;
  ReportFirstWrite();
  for (int round = 0; round < 20; ++round) {
    const uint64_t before = watch_.Watch(kLastPage, kPage);
    std::jthread writer([this] { watch_.OnWrite(kStart, kEnd - kStart); });
    // A changed epoch claims that the write is over for this page, so after the join the page must
    // still be clean and armed.
    uint64_t epoch = before;
    while (epoch == before) epoch = watch_.Watch(kLastPage, kPage);
    writer.join();
    ASSERT_TRUE(watch_.Clean(kLastPage, kPage, epoch));
    ASSERT_FALSE(watch_.Pending(kLastPage, kPage));
  }
}

TEST(WriteWatch, SeesTheGamesWritesFromAnyThreadWhileItIsOn) {
  test::GuestHeap guest;
  guest.Allocate(16 << 20);
  const uint32_t address = guest.Allocate(2 * kPage);
  {
    const test::ScopedCvar off("sarn_native_write_watch", "false");
    EXPECT_FALSE(write_watch::Enabled());
  }
  const test::ScopedCvar on("sarn_native_write_watch", "true");
  ASSERT_TRUE(write_watch::Enabled());
  write_watch::Touch(address, 1);

  for (uint8_t round = 1; round < 50; ++round) {
    const uint64_t epoch = write_watch::Watch(address, 2 * kPage);
    ASSERT_TRUE(write_watch::Clean(address, 2 * kPage, epoch));
    const std::jthread game([&] { guest.Bytes(address + kPage, 1)[0] = round; });
    ASSERT_TRUE(test::WaitUntil([&] { return !write_watch::Clean(address, 2 * kPage, epoch); }));
    EXPECT_TRUE(write_watch::Clean(address, kPage, epoch));
  }
}

TEST(HashPool, PublishesEveryItemOfBatchAfterBatch) {
  std::vector<uint8_t> data(8192);
  std::iota(data.begin(), data.end(), 0);
  std::vector<PreHashItem> items;
  HashPool pool(3);
  for (size_t batch = 0; batch < 200; ++batch) {
    // Sizes vary from 0 to 60: batch 9 has 63 % 61 = 2 items and batch 61 has none. The pool fills
    // in the hashes in place, so the items are replaced only after Finish().
    items.assign(batch * 7 % 61, {});
    for (size_t i = 0; i < items.size(); ++i) items[i].buffer = std::span(data).subspan(batch + i);
    pool.Start({}, items);
    EXPECT_EQ(pool.Result(items.size()), nullptr);
    // Every other batch is finished at once, with the owner's help.
    if (batch % 2 == 0 && !items.empty()) {
      ASSERT_TRUE(test::WaitUntil([&] { return pool.Result(items.size() - 1) != nullptr; }));
      EXPECT_NE(pool.Result(items.size() - 1)->hash, 0u);
    }
    pool.Finish();
    for (const PreHashItem& item : items) {
      ASSERT_EQ(item.hash, XXH3_64bits(item.buffer.data(), item.buffer.size()));
    }
  }
}

}  // namespace
}  // namespace sarn::native
