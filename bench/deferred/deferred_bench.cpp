/*
 * Times how long the calling thread takes to record 5000 draws into a DeferredCommandList, against
 * recording them straight into the driver's list. Scene owns the device objects, and its Record()
 * issues the same calls to whichever list it is given. In a deferred frame the driver's list is
 * begun first and passed to Begin(), and Finish() comes before that list is ended. Two deferred
 * frames run ahead of the measured ones, to show that recording has stopped allocating.
 */
#include <array>

#include "bench/bench.h"
#include "native/backend/deferred/deferred_list.h"
#include "native/backend/frame/device_objects.h"

namespace sarn::native {
namespace {

using namespace rhi;

constexpr uint32_t kDraws = 5000;
constexpr uint32_t kDrawsPerPipeline = 8;
constexpr uint32_t kBlockBytes = 4096;

// What the backend records for a frame of indexed draws. It is never submitted.
class Scene {
 public:
  Scene() {
    for (uint32_t i = 0; i < 3; ++i) constants_->setBuffer(i, buffer_.get(), kBlockBytes);
    const RenderTexture* const attachment = target_.get();
    framebuffer_ =
        device_->createFramebuffer({.colorAttachments = &attachment, .colorAttachmentCount = 1});
    // Both come from the same description but are separate objects, so that Record() has something
    // to switch between.
    for (auto& pipeline : pipelines_) {
      pipeline = device_->createGraphicsPipeline(
          objects_->FullScreenPipelineDesc(nullptr, RenderFormat::R8G8B8A8_UNORM));
      bench::Require(pipeline && framebuffer_->isValid(), "the draws reach the driver");
    }
  }

  RenderCommandList& list() { return *list_; }

  void Record(RenderCommandList& list) const {
    const RenderViewport viewport = {0, 0, 1, 1};
    const RenderRect scissor = {0, 0, 1, 1};
    list.barrier(RenderBarrierStages::GRAPHICS, target_.get(), RenderTextureLayout::COLOR_WRITE);
    list.setFramebuffer(framebuffer_.get());
    objects_->BindGlobalSets(list);
    list.setViewports(&viewport, 1);
    list.setScissors(&scissor, 1);
    for (uint32_t i = 0; i < kDraws; ++i) {
      // Cycles through 64 blocks: draw 65 uses offset 4096, and the highest offset, 63 * 4096,
      // leaves exactly one block to the end of the buffer.
      const uint32_t offset = i % 64 * kBlockBytes;
      const uint64_t addresses[] = {offset, offset, offset};
      const uint32_t offsets[] = {offset, offset, offset};
      const RenderVertexBufferView vertices = {{buffer_.get(), offset}, kBlockBytes};
      const RenderIndexBufferView indices = {{buffer_.get(), offset}, kBlockBytes};
      const RenderInputSlot slot = {0, 16};
      // Draws 0 to 7 use pipeline 0, 8 to 15 pipeline 1, and 16 to 23 pipeline 0 again.
      if (i % kDrawsPerPipeline == 0) list.setPipeline(pipelines_[i / kDrawsPerPipeline % 2].get());
      list.setGraphicsPushConstants(0, addresses, 0, sizeof addresses);
      list.setGraphicsDescriptorSetDynamic(constants_.get(), kConstantSet, offsets, 3);
      list.setVertexBuffers(0, &vertices, 1, &slot);
      list.setIndexBuffer(&indices);
      list.drawIndexedInstanced(36, 1, 0, 0, 0);
    }
  }

 private:
  // The order of the members matters: the initialisers use members above them, and destruction in
  // reverse releases the device's objects before the device, and the interface last.
  std::unique_ptr<RenderInterface> interface_ = CreateVulkanInterface();
  std::unique_ptr<RenderDevice> device_ = interface_->createDevice();
  std::unique_ptr<DeviceObjects> objects_ = DeviceObjects::Create(*device_);
  std::unique_ptr<RenderBuffer> buffer_ =
      device_->createBuffer({.size = 64 * kBlockBytes,
                             .flags = RenderBufferFlags::VERTEX | RenderBufferFlags::INDEX |
                                      RenderBufferFlags::CONSTANT});
  std::unique_ptr<RenderDescriptorSet> constants_ = device_->createDescriptorSet(ConstantSetDesc());
  std::unique_ptr<RenderTexture> target_ =
      device_->createTexture({.flags = RenderTextureFlags::RENDER_TARGET});
  std::unique_ptr<RenderFramebuffer> framebuffer_;
  std::array<std::unique_ptr<RenderPipeline>, 2> pipelines_;
  std::unique_ptr<RenderCommandQueue> queue_ =
      device_->createCommandQueue(RenderCommandListType::DIRECT);
  std::unique_ptr<RenderCommandList> list_ = queue_->createCommandList();
};

// The recording thread's time. It leaves out Finish(): in a frame the worker catches up while the
// backend prepares the next draws.
SARN_BENCHMARK(deferred_record) {
  Scene scene;
  DeferredCommandList deferred({});
  uint64_t allocations = 0;
  const auto frame = [&](bool defer) {
    scene.list().begin();
    if (defer) deferred.Begin(&scene.list());
    const double time = bench::Time([&] {
      // Counts this thread alone, so what a worker allocates isn't included.
      const uint64_t before = bench::Allocations();
      scene.Record(defer ? deferred : scene.list());
      allocations = bench::Allocations() - before;
    });
    deferred.Finish();
    scene.list().end();
    return time / kDraws;
  };
  // The first frame may allocate storage. `allocations` is overwritten by each frame, so the check
  // sees the second one alone.
  frame(true);
  frame(true);
  bench::Require(allocations == 0, "a warm frame allocates nothing");
  return bench::BestOf("ns/draw", [&] { return frame(true); }, [&] { return frame(false); });
}

}  // namespace
}  // namespace sarn::native
