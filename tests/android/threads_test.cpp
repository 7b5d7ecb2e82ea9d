/*
 * Checks what new threads get from the platform: the size of their stack and the processors they
 * may run on. Affinity belongs to a single thread, so each test that pins does it inside a thread
 * of its own and joins it; the runner's thread keeps its processors for the tests that follow.
 */
#include <gmock/gmock.h>
#include <pthread.h>

#include <thread>

#include "android/affinity.h"
#include "android/main_thread_pinner.h"
#include "platform/threads.h"
#include "tests/support/log_lines.h"
#include "tests/support/scoped_cvar.h"

namespace sarn {
namespace {

// The new thread measures itself, as only it can tell what it was really given. Joining before the
// return keeps `size` alive while the thread writes to it; 0 means that no thread could be made.
size_t StackOfNewThread(const pthread_attr_t* attributes) {
  const auto measure = [](void* size) -> void* {
    pthread_attr_t own;
    pthread_getattr_np(pthread_self(), &own);
    pthread_attr_getstacksize(&own, static_cast<size_t*>(size));
    pthread_attr_destroy(&own);
    return nullptr;
  };
  size_t size = 0;
  pthread_t thread;
  if (pthread_create(&thread, attributes, measure, &size) == 0) pthread_join(thread, nullptr);
  return size;
}

// Sizes are in MiB, shifted to bytes: 1 asked becomes 8, while 16 stays 16.
TEST(ThreadWrapper, RaisesSmallStacksOnlyAndLeavesTheAttributesAlone) {
  for (const auto& [asked, given] : {std::pair<size_t, size_t>(1, 8), {16, 16}}) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, asked << 20);
    EXPECT_EQ(StackOfNewThread(&attributes), given << 20);
    size_t afterwards = 0;
    pthread_attr_getstacksize(&attributes, &afterwards);
    EXPECT_EQ(afterwards, asked << 20);
    pthread_attr_destroy(&attributes);
  }
}

cpu_set_t OwnProcessors() {
  cpu_set_t processors;
  sched_getaffinity(0, sizeof processors, &processors);
  return processors;
}

TEST(RendererThreads, TakeTheUpperHalfOfTheProcessorsButTheLast) {
  // Spans are half-open, from count / 2 up to but without count - 1: 15 gives 7 to 13, and 3 gives
  // an empty span.
  const std::pair<long, platform::ProcessorSpan> cases[] = {
      {3, {}}, {4, {2, 3}}, {5, {2, 4}}, {8, {4, 7}}, {15, {7, 14}}};
  for (const auto& [count, span] : cases) {
    EXPECT_EQ(platform::UpperProcessors(count), span) << count;
  }

  std::thread([] {
    platform::PinToUpperProcessors();
    const long count = platform::ProcessorCount();
    const cpu_set_t now = OwnProcessors();
    // With fewer than four processors nothing is pinned, so the loop checks nothing.
    for (long i = 0; i < count && count >= 4; ++i) {
      EXPECT_EQ(CPU_ISSET(i, &now) != 0, i >= count / 2 && i <= count - 2) << i;
    }
  }).join();
}

TEST(MainThreadPinner, FollowsTheCvarOnceTheThreadExists) {
  std::thread([] {
    // The "device" ends with the last processor that this process may use.
    const cpu_set_t all = OwnProcessors();
    long last = CPU_SETSIZE - 1;
    while (!CPU_ISSET(last, &all)) --last;
    const test::LogLines log;
    MainThreadPinner pinner(last + 1);
    pinner.Poll();
    EXPECT_THAT(log.Containing("[android]"), testing::IsEmpty());

    // Polls find the thread by this name; the earlier poll found none and logged nothing.
    pthread_setname_np(pthread_self(), "Main XThread 1");
    pinner.Poll();
    cpu_set_t now = OwnProcessors();
    EXPECT_TRUE(CPU_COUNT(&now) == 1 && CPU_ISSET(last, &now));

    const test::ScopedCvar off("sarn_android_main_prime", "false");
    pinner.Poll();
    now = OwnProcessors();
    EXPECT_GE(CPU_COUNT(&now), CPU_COUNT(&all));
    // Still one line: neither the repeated poll nor the unpinning has logged another.
    EXPECT_THAT(log.Containing("[android]"),
                testing::ElementsAre("[android] main thread " + std::to_string(gettid()) +
                                     " pinned to the prime core"));
  }).join();
  EXPECT_FALSE(MainThreadPinner::Start(3).Running());
}

}  // namespace
}  // namespace sarn
