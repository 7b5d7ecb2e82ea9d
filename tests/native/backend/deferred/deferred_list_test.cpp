/*
 * Checks that commands recorded in a DeferredCommandList reach the real list unchanged and in
 * order. A test records the same commands into the deferred list and straight into a
 * TranscriptList, then compares the two transcripts. Begin names the list to replay into, and the
 * replayed transcript is read after Finish, as the replay runs on another thread.
 */
#include "native/backend/deferred/deferred_list.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include "tests/native/backend/deferred/transcript_list.h"

namespace sarn::native {
namespace {

using namespace rhi;

// Makes distinct, aligned addresses, such as 8 for number 1 and 104 for number 13. No object lies
// there, so a list may pass these pointers on but not read through them.
template <typename T>
T* Object(uintptr_t number) {
  return reinterpret_cast<T*>(number * 8);
}

// Arguments differ within a call, so that swapped ones show in the transcript. The arrays are
// locals that are gone when this returns, possibly before the replay, so the deferred list has to
// copy what it is given. Optional pointers are passed both set and null.
void RecordEveryCommand(RenderCommandList& list) {
  RenderTexture* const texture = Object<RenderTexture>(1);
  RenderBuffer* const buffer = Object<RenderBuffer>(2);
  std::vector<RenderRect> rects = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  const std::vector<RenderBufferBarrier> buffer_barriers = {{buffer}};
  const std::vector<RenderTextureBarrier> texture_barriers = {
      {texture, RenderTextureLayout::COPY_DEST}, {nullptr, RenderTextureLayout::PRESENT}};
  const std::vector<uint32_t> words = {11, 12, 13};
  const std::vector<RenderVertexBufferView> views = {{{buffer, 16}, 32}, {{nullptr, 1}, 2}};
  const std::vector<RenderInputSlot> slots = {{3, 12}, {4, 20}};
  const RenderIndexBufferView indices = {{buffer, 64}, 128, RenderFormat::R32_UINT};
  const std::vector<RenderViewport> viewports = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}};
  const RenderBox box = {1, 2, 3, 4, 5, 6};
  const auto level = RenderTextureCopyLocation::Subresource(texture, 2, 3);
  const auto footprint =
      RenderTextureCopyLocation::PlacedFootprint(buffer, RenderFormat::R8_UNORM, 1, 2, 3, 4, 5);

  list.barriers(5, buffer_barriers.data(), 1, texture_barriers.data(), 2);
  list.barrier(8, texture, RenderTextureLayout::SHADER_READ);
  list.dispatch(1, 2, 3);
  list.drawInstanced(1, 2, 3, 4);
  list.drawIndexedInstanced(1, 2, 3, -4, 5);
  list.setPipeline(Object<RenderPipeline>(3));
  list.setComputePipelineLayout(Object<RenderPipelineLayout>(4));
  // Nine bytes are no multiple of four, so the commands after this one also show whether a record
  // of odd size keeps its place.
  list.setComputePushConstants(1, words.data(), 4, 9);
  list.setComputeDescriptorSet(Object<RenderDescriptorSet>(5), 1);
  list.setGraphicsPipelineLayout(Object<RenderPipelineLayout>(6));
  list.setGraphicsPushConstants(2, words.data(), 8, 12);
  list.setGraphicsDescriptorSet(Object<RenderDescriptorSet>(7), 2);
  list.setGraphicsDescriptorSetDynamic(Object<RenderDescriptorSet>(8), 4, words.data(), 3);
  list.setGraphicsRootDescriptor({buffer, 9}, 1);
  list.setIndexBuffer(&indices);
  list.setIndexBuffer(nullptr);
  list.setVertexBuffers(3, views.data(), 2, slots.data());
  list.setVertexBuffers(3, views.data(), 2, nullptr);
  list.setViewports(viewports.data(), 2);
  list.setScissors(rects.data(), 2);
  list.setFramebuffer(Object<RenderFramebuffer>(9));
  list.setDepthBias(1, 2, 3);
  list.clearColor(1, {2, 3, 4, 5}, rects.data(), 2);
  list.clearColor(0, {});
  list.clearDepthStencil(true, false, 0.5f, 7, rects.data(), 1);
  list.copyBufferRegion({buffer, 1}, {nullptr, 2}, 3);
  list.copyTextureRegion(level, footprint, 1, 2, 3, &box);
  list.copyTextureRegion(footprint, level);
  list.copyBuffer(buffer, nullptr);
  list.copyTexture(texture, nullptr);
  list.resolveTexture(nullptr, texture);
  list.resolveTextureRegion(texture, 1, 2, nullptr, &rects[1]);
  list.resolveTextureRegion(nullptr, 1, 2, texture, nullptr);
  list.discardTexture(texture);
  list.resetQueryPool(Object<RenderQueryPool>(10), 1, 2);
  list.writeTimestamp(Object<RenderQueryPool>(11), 3);
  list.beginOcclusionQuery(Object<RenderQueryPool>(12), 4);
  list.endOcclusionQuery(Object<RenderQueryPool>(13), 5);
  list.setFragmentShadingRate(2, 1);
}

TEST(DeferredList, ReplaysEveryCommandAsItWasRecordedFrameAfterFrame) {
  std::thread::id worker;
  DeferredCommandList list([&] { worker = std::this_thread::get_id(); });
  // One list serves four frames, among them one without commands and one with 3000 rounds. The
  // transcripts are new for each frame, so a command left from an earlier one would show.
  for (int repeats : {1, 0, 3000, 2}) {
    test::TranscriptList direct, replayed;
    list.Begin(&replayed);
    // The direct list gets no begin, no end and no push of zero bytes, so the comparison also
    // demands that these leave no trace in the replay.
    list.begin();
    list.setGraphicsPushConstants(0, "", 0, 0);
    for (int i = 0; i < repeats; ++i) RecordEveryCommand(list), RecordEveryCommand(direct);
    list.end();
    list.Finish();
    EXPECT_TRUE(replayed.calls == direct.calls) << repeats;
  }
  // A default id belongs to no thread, so this shows that the callback ran; the next line shows
  // that it ran on a thread other than this one.
  EXPECT_NE(worker, std::thread::id());
  EXPECT_NE(worker, std::this_thread::get_id());
  EXPECT_GT(list.TakeBusyMs(), 0);
  // Taking the time also resets it, so a second call with no work in between gives 0.
  EXPECT_EQ(list.TakeBusyMs(), 0);
}

TEST(DeferredList, AFrameMayWrapAroundAllBlocks) {
  DeferredCommandList list({});
  test::TranscriptList direct, replayed;
  // Far slower than recording, so that a writer that did not wait at the wrap would lap it.
  replayed.delay = std::chrono::milliseconds(1);
  list.Begin(&replayed);
  // About 70 MiB. The sizes cross the one at which two records fill a block exactly.
  for (uint32_t size = (1 << 19) - 140; size < 1 << 19; ++size) {
    // The fill byte follows the size, so a block replayed with the bytes of a neighbouring record
    // would not match.
    const std::string bytes(size, static_cast<char>(size));
    for (RenderCommandList* target : std::initializer_list<RenderCommandList*>{&list, &direct}) {
      target->setGraphicsPushConstants(0, bytes.data(), 0, size);
      // A small record after every sixteenth size shifts where the large ones fall in the blocks.
      if (size % 16 == 0) target->drawInstanced(size, 1, 0, 0);
    }
  }
  // The transcript is compared right after this, so Finish must not return before the last command
  // is replayed.
  list.Finish();
  EXPECT_TRUE(replayed.calls == direct.calls);
}

TEST(DeferredListDeathTest, ARecordLargerThanABlockStopsTheProcess) {
  // EXPECT_EXIT runs this in a child process. The list is made inside it because a fork carries
  // over just the calling thread, not a worker started earlier.
  const auto record = [] {
    DeferredCommandList list({});
    test::TranscriptList target;
    list.Begin(&target);
    // The bytes alone are 1 MiB, so the record with its header is larger than a block. The
    // temporary string lives until the call returns.
    list.setGraphicsPushConstants(0, std::string(1 << 20, 0).data(), 0, 1 << 20);
  };
  EXPECT_EXIT(record(), testing::KilledBySignal(SIGABRT),
              "\\[native\\] deferred command of [0-9]+ bytes");
}

}  // namespace
}  // namespace sarn::native
