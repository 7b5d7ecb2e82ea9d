// Linux only: the test reads the state of a thread from /proc.
#include <unistd.h>

#include <atomic>
#include <thread>

#include "tests/render_interface/rhi_fixture.h"
#include "tests/support/thread_state.h"
#include "tests/support/wait_until.h"

namespace rhi {
namespace {

using RhiQueue = RhiTest;

// The render thread waits for a slot's fence while the submitter hands the GPU the next frame. When
// the fence's submission failed, the wait ends in a wait for the queue to idle, which here holds on
// until the submitting thread is either inside the queue too or asleep, waiting its turn.
TEST_F(RhiQueue, AFenceWaitAndASubmissionTakeTheQueueInTurn) {
  static std::atomic<pid_t> submitter;
  static std::atomic<int> users;
  static std::atomic<bool> failing, submitting, overlapped;
  static PFN_vkQueueSubmit submit;
  static PFN_vkQueueWaitIdle wait_idle;
  submitter = 0;
  users = 0;
  failing = submitting = overlapped = false;
  submit = vkQueueSubmit;
  wait_idle = vkQueueWaitIdle;
  const Swapped counted(vkQueueSubmit, [](auto... arguments) {
    if (failing) return VK_ERROR_OUT_OF_DEVICE_MEMORY;
    if (users++ > 0) overlapped = true;
    submitting = true;
    const VkResult result = submit(arguments...);
    --users;
    return result;
  });
  const Swapped held(vkQueueWaitIdle, [](VkQueue queue) {
    if (users++ > 0) overlapped = true;
    EXPECT_TRUE(sarn::test::WaitUntil(
        [] { return submitting || (submitter != 0 && sarn::test::ThreadSleeps(submitter)); }));
    const VkResult result = wait_idle(queue);
    --users;
    return result;
  });
  const auto first = gpu_.queue().createCommandList();
  const auto second = gpu_.queue().createCommandList();
  const auto fence = device_.createCommandFence();
  for (const auto& list : {first.get(), second.get()}) {
    list->begin();
    list->end();
  }
  failing = true;
  StderrOf([&] { gpu_.queue().execute(first.get(), fence.get()); });
  failing = false;
  std::thread other([&] {
    EXPECT_TRUE(sarn::test::WaitUntil([] { return users > 0; }));
    submitter = gettid();
    gpu_.queue().execute(second.get());
  });
  gpu_.queue().waitForCommandFence(fence.get());
  other.join();
  EXPECT_FALSE(overlapped);
  gpu_.queue().execute(first.get(), fence.get());
  gpu_.queue().waitForCommandFence(fence.get());
}

}  // namespace
}  // namespace rhi
