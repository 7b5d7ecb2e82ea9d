/*
 * Checks what happens when the texture descriptor array runs out: lookups fall back to null
 * textures, and textures that have long been idle make room again. RunFrame takes a frame from
 * start to completion, Lookup asks for a texture by its size, and LeaveFree uses up descriptors
 * without making textures. Frame numbers are chosen freely, so hundreds of idle frames cost
 * nothing.
 */
#include <gmock/gmock.h>

#include <vector>

#include "native/backend/resources.h"
#include "standin/game/formats/texture_tiler.h"
#include "tests/native/backend/support/bare_frame.h"
#include "tests/native/backend/support/guest_heap.h"
#include "tests/support/gpu.h"
#include "tests/support/log_lines.h"

namespace sarn::native {
namespace {

// Notes the indices that are written.
class WatchedSet : public rhi::RenderDescriptorSet {
 public:
  std::vector<uint32_t> written;

 private:
  void setTexture(uint32_t index, const rhi::RenderTexture*, rhi::RenderTextureLayout,
                  const rhi::RenderTextureView*) override {
    written.push_back(index);
  }
  void setBuffer(uint32_t, const rhi::RenderBuffer*, uint64_t,
                 const rhi::RenderBufferStructuredView*,
                 const rhi::RenderBufferFormattedView*) override {}
  void setSampler(uint32_t, const rhi::RenderSampler*) override {}
  void setAccelerationStructure(uint32_t, const rhi::RenderAccelerationStructure*) override {}
};

// Drives the components without a backend, so that the array can be filled without textures.
class FullArray : public testing::Test {
 protected:
  // resources_ has been built by now, so the set notes just the writes that come after the swap.
  // objects_ owns the set, and set_ is a plain pointer into it.
  FullArray() {
    auto set = std::make_unique<WatchedSet>();
    set_ = set.get();
    objects_->texture_set = std::move(set);
  }

  void RunFrame(uint64_t number, const std::function<void(Frame&)>& record = {}) {
    test::BareFrame parts(gpu_.device());
    gpu_.Run([&](rhi::RenderCommandList& list) {
      Frame frame = parts.For(list, number, slot_);
      resources_.StartFrame(frame);
      if (record) record(frame);
    });
    // Completion is given the slot's retired objects, so they may be released only after it.
    resources_.FrameComplete(0, slot_.retired, {});
    slot_.retired.Release();
  }

  BoundTexture Lookup(Frame& frame, uint32_t width, uint32_t depth = 1) {
    // The textures share one address. A different width or depth is enough to make another
    // texture, and the array can fill up without more guest memory.
    const game::TextureTiler tiler({.width = width, .depth = depth});
    return resources_.textures.TextureDescriptor(
        frame, TextureFetch::FromWords(tiler.Fetch(address_).words));
  }

  // Can only lower the number: the descriptors taken here are not given back.
  void LeaveFree(size_t count) {
    while (resources_.descriptors.Available() > count) resources_.descriptors.AllocDescriptor();
  }

  // The order matters: address_ comes from guest_, objects_ from the device, and resources_ from
  // objects_. They are destroyed in reverse.
  test::GuestHeap guest_;
  const uint32_t address_ = guest_.Allocate(1 << 16);
  test::Gpu gpu_;
  std::unique_ptr<DeviceObjects> objects_ = DeviceObjects::Create(gpu_.device());
  WatchedSet* set_;
  Resources resources_{*objects_};
  FrameSlot slot_{gpu_.device()};
  const test::LogLines log_;
};

TEST_F(FullArray, NullTexturesAreNeverOverwrittenAndEvictionMakesRoom) {
  RunFrame(1, [&](Frame& frame) {
    EXPECT_EQ(Lookup(frame, 1).descriptor, 4u);
    LeaveFree(0);
    EXPECT_EQ(Lookup(frame, 2).descriptor, kOverflowDescriptor);
    EXPECT_EQ(Lookup(frame, 2, 2).descriptor, kNull3dDescriptor);
    const RenderTarget* depth = resources_.targets.Target(frame, {.depth = true}, 1);
    EXPECT_EQ(depth->stencil.descriptor, kOverflowDescriptor);
  });
  // Just the first texture was written. The lookups and the stencil view that found the array full
  // left the null entries as they were.
  EXPECT_THAT(set_->written, testing::ElementsAre(4));

  // The texture was last used in frame 1, so it has been idle for 599 frames here and is kept.
  // Frame 601 makes it 600; its descriptor comes back after that frame, and frame 602 gets it.
  RunFrame(600);
  EXPECT_EQ(resources_.descriptors.Available(), 0u);
  RunFrame(601);
  RunFrame(602, [&](Frame& frame) { EXPECT_EQ(Lookup(frame, 2).descriptor, 4u); });
}

TEST_F(FullArray, IdleTexturesGoOnlyWhenLessThanATenthIsFree) {
  RunFrame(1, [&](Frame& frame) { Lookup(frame, 1); });
  // A tenth of the array, rounded down, is 3276. With exactly that many free the texture stays,
  // though idle for 999 frames; with one fewer it goes.
  LeaveFree(3276);
  RunFrame(1000);
  EXPECT_EQ(resources_.texture_cache.size(), 1u);
  LeaveFree(3275);
  RunFrame(1001);
  EXPECT_EQ(resources_.texture_cache.size(), 0u);
  EXPECT_THAT(
      log_.Containing("3275 free descriptors left, released 1 textures idle for 600+ frames "
                      "(1 descriptors back after this frame; 1 released so far, 0 cached)"),
      testing::SizeIs(1));
}

}  // namespace
}  // namespace sarn::native
