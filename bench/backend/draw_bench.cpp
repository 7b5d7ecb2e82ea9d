// Recording a frame of warm draws. Nothing is submitted: only the render thread's time counts.
//
// Every draw of backend_draw has its own mesh, registers and constants, as in a frame of the game,
// where a mesh seldom comes twice: a memo of the buffers found would flatter a frame whose meshes
// repeat. The texture changes every few draws and the pipeline now and then.
#include <malloc.h>
#include <quor/cvar.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "bench/bench.h"
#include "native/backend/backend.h"
#include "native/backend/draw/shader_constants.h"
#include "native/backend/watch/write_watch.h"
#include "native/xenos/primitives.h"
#include "render_interface/vulkan/buffer.h"
#include "render_interface/vulkan/command_list.h"
#include "render_interface/vulkan/pipeline.h"
#include "tests/native/backend/support/guest_heap.h"
#include "tests/native/backend/support/packet_builder.h"
#include "tests/standin/tools/guest_shaders.h"
#include "tests/support/temp_folder.h"

namespace sarn::native {
namespace {

constexpr uint32_t kMeshBytes = 2000, kIndices = 300;
// backend_scaling's frames share their meshes, so that both sizes have as many.
constexpr uint32_t kSharedMeshes = 250;
constexpr uint32_t kTextures = 32, kDrawsPerTexture = 4;
constexpr uint32_t kPipelines = 4, kDrawsPerPipeline = 25;
constexpr uint16_t kVertexRegisters = 16, kPixelRegisters = 4;
constexpr int kRounds = 80;

// One frame in eight also times its phases, and that cost belongs to the result. The two kinds are
// kept apart because a single frame is short enough to run undisturbed now and then.
struct Workload {
  FramePacket packet;
  uint32_t meshes = 0;
  double best_plain = INFINITY;
  double best_timed = INFINITY;
};

// A backend with a scene's resources in guest memory.
class Rig : BackendClient {
 public:
  Rig() {
    // The software driver allocates every command separately. With the C library's defaults, page
    // faults and an ever more scattered free list would outweigh what is measured, on both sides.
    mallopt(M_MXFAST, 0);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    bench::Require(interface_ && (device_ = interface_->createDevice()),
                   "there is a Vulkan device");
    queue_ = device_->createCommandQueue(rhi::RenderCommandListType::DIRECT);
    list_ = queue_->createCommandList();
    quor::cvar::SetFlagByName("sarn_native_async_pipelines", "false");
    quor::cvar::SetFlagByName("sarn_native_write_watch", "true");
    quor::cvar::SetFlagByName("sarn_native_spirv_dir", folder_.path().string());
    shaders_ = {
        test::InstallShader(folder_.path(), {test::Stage::kVertex,
                                             "oPos = iPosition0 * c0 + c15;"
                                             "oTexCoord0 = iTexCoord0;"}),
        test::InstallShader(folder_.path(),
                            {test::Stage::kPixel, "oC0 = tfetch2D(0, iTexCoord0.xy) * c0 + c3;"})};
    const game::TextureTiler tiler({.width = 32, .height = 32});
    for (uint32_t i = 0; i < kTextures; ++i) {
      textures_.push_back(tiler.Fetch(guest_.Store(std::vector<uint8_t>(tiler.BaseBytes(), 1))));
    }
    bench::Require(backend_.Init(device_.get()), "the backend starts");
    // As in a running game, the watch has seen a write: until then it vouches for nothing.
    bench::Require(write_watch::Enabled(), "the write watch runs");
    write_watch::Touch(guest_.Allocate(1), 1);
  }

  rhi::RenderDevice& device() { return *device_; }
  rhi::RenderCommandList& list() { return *list_; }

  Workload Scene(uint32_t draws, uint32_t meshes) {
    while (meshes_.size() < meshes) meshes_.push_back(NewMesh());
    test::PacketBuilder frame;
    frame.SetShaders(shaders_);
    for (uint32_t i = 0; i < draws; ++i) {
      const auto value = static_cast<float>(i);
      frame.Set(xenos_regs::kDepthControl, 0b110 | i / kDrawsPerPipeline % kPipelines << 4);
      frame.SetFloat(xenos_regs::kAlphaRef, value);
      frame.SetTexture(0, textures_[i / kDrawsPerTexture % kTextures]);
      // Like capture's, a slot of constants is only as long as the registers in use.
      DrawCommand& draw = frame.Draw(meshes_[i % meshes]);
      draw.vs_consts_offset = frame.Append(AsBytes(std::vector(4 * kVertexRegisters, value)));
      draw.ps_consts_offset = frame.Append(AsBytes(std::vector(4 * kPixelRegisters, value)));
    }
    frame.Append(std::vector<uint8_t>(kConstantBlockBytes));
    return {std::move(frame.packet()), meshes};
  }

  double NanosecondsPerDraw(Workload& work) {
    work.best_timed = std::min(work.best_timed, TimeFrame(work.packet, 8));
    for (int i = 0; i < 2; ++i)
      work.best_plain = std::min(work.best_plain, TimeFrame(work.packet, 9));
    return (7 * work.best_plain + work.best_timed) / 8 /
           static_cast<double>(work.packet.draws.size());
  }

  // By the last frame's Execute().
  uint64_t allocations() const { return allocations_; }

 private:
  void DrawsRecorded(uint32_t count) override { recorded_.store(count, std::memory_order_release); }
  void PublishQueryResult(uint32_t, uint32_t, uint64_t) override {}
  std::optional<FontAtlas> TakeFontAtlas() override { return std::nullopt; }
  void SetFontTexture(uint32_t) override {}

  DrawCommand NewMesh() {
    DrawCommand draw;
    test::Declare(draw, {{0, 0, game::VertexType::kFloat3, game::VertexUsage::kPosition},
                         {0, 12, game::VertexType::kDec3N, game::VertexUsage::kNormal},
                         {0, 16, game::VertexType::kHalf2, game::VertexUsage::kTexCoord}});
    draw.primitive = kTriangleList;
    draw.indexed = true;
    draw.count = kIndices;
    draw.ib_size = 2 * kIndices;
    draw.ib_address = guest_.Allocate(draw.ib_size);
    draw.streams[0] = {guest_.Allocate(kMeshBytes), kMeshBytes, 0, 20, 2};
    draw.vs_constants = &vertex_use_;
    draw.ps_constants = &pixel_use_;
    return draw;
  }

  double TimeFrame(FramePacket& packet, uint64_t guest_frame) {
    packet.frame = guest_frame;
    const uint32_t slot = frames_++ % kFrameSlots;
    list_->begin();
    backend_.BeginFrame(slot);
    const double time = bench::Time([&] {
      uint32_t descriptor;
      const uint64_t before = bench::Allocations();
      backend_.Execute(packet, list_.get(), &descriptor);
      allocations_ = bench::Allocations() - before;
    });
    backend_.EndFrame(slot);
    list_->end();
    backend_.FrameComplete(slot);
    bench::Require(backend_.LastStats().draws == packet.draws.size(), "every draw is recorded");
    return time;
  }

  test::TempWorkingFolder folder_;
  test::GuestHeap guest_;
  std::unique_ptr<rhi::RenderInterface> interface_ = rhi::CreateVulkanInterface();
  std::unique_ptr<rhi::RenderDevice> device_;
  std::unique_ptr<rhi::RenderCommandQueue> queue_;
  std::unique_ptr<rhi::RenderCommandList> list_;
  Backend backend_{*this};

  const ConstantUse vertex_use_ = {kVertexRegisters, {{0, kVertexRegisters}}};
  const ConstantUse pixel_use_ = {kPixelRegisters, {{0, kPixelRegisters}}};
  test::Shaders shaders_;
  std::vector<DrawCommand> meshes_;
  std::vector<game::FetchConstant> textures_;
  std::atomic<uint32_t> recorded_ = 0;
  uint32_t frames_ = 0;
  uint64_t allocations_ = 0;
};

// The same uploads and the same Vulkan calls, by a program that knows its scene.
class HandWritten {
 public:
  HandWritten(rhi::RenderDevice& device, size_t draws, uint32_t meshes)
      : objects_(DeviceObjects::Create(device)), meshes_(meshes), buffers_(2 * meshes) {
    using Flags = rhi::RenderBufferFlags;
    constexpr auto kFormat = rhi::RenderFormat::R8G8B8A8_UNORM;
    target_ = device.createTexture({.flags = rhi::RenderTextureFlags::RENDER_TARGET});
    const rhi::RenderTexture* attachment = target_.get();
    framebuffer_ = device.createFramebuffer({&attachment, nullptr, 1});
    auto desc = objects_->FullScreenPipelineDesc(objects_->diag_flat_ps.get(), kFormat);
    desc.dynamicDepthBiasEnabled = true;
    for (auto& pipeline : pipelines_) pipeline = device.createGraphicsPipeline(desc);
    for (auto& buffer : buffers_) {
      buffer = device.createBuffer(
          {kMeshBytes, rhi::RenderHeapType::UPLOAD, Flags::VERTEX | Flags::INDEX});
    }
    upload_ = MappedBuffer::Create(device, kFrameSlots * draws * kDrawBytes + kConstantBlockBytes,
                                   Flags::CONSTANT | Flags::DEVICE_ADDRESS)
                  .value();
    constants_ = device.createDescriptorSet(ConstantSetDesc());
    for (uint32_t i = 0; i < 3; ++i)
      constants_->setBuffer(i, upload_.buffer.get(), kConstantBlockBytes);
  }

  double NanosecondsPerDraw(rhi::RenderCommandList& list, const FramePacket& packet) {
    double best = INFINITY;
    for (uint32_t frame = 0; frame < 3; ++frame) {
      list.begin();
      list.setFramebuffer(framebuffer_.get());
      list.clearColor(0, {});  // Opens the pass.
      objects_->BindGlobalSets(list);
      BoundState().SetViewport(list, {0, 0, 1, 1}, {0, 0, 1, 1}, 1);
      const VkCommandBuffer commands = static_cast<rhi::VulkanCommandList&>(list).vk();
      best = std::min(best, bench::Time([&] { Record(commands, packet, frame % kFrameSlots); }));
      list.end();
    }
    return best / static_cast<double>(packet.draws.size());
  }

 private:
  static constexpr uint32_t kDrawBytes = 256 + 256 + sizeof(XenosSharedConstants);

  void Record(VkCommandBuffer commands, const FramePacket& packet, uint32_t slot) {
    const auto buffer = [this](size_t i) {
      return static_cast<rhi::VulkanBuffer&>(*buffers_[i]).vk();
    };
    const auto layout = static_cast<rhi::VulkanPipelineLayout&>(*objects_->pipeline_layout).vk();
    const VkDescriptorSet set = static_cast<rhi::VulkanDescriptorSet&>(*constants_).vk();
    const uint64_t base = upload_.buffer->getDeviceAddress();
    auto at = static_cast<uint32_t>(slot * packet.draws.size() * kDrawBytes);

    for (size_t i = 0; i < packet.draws.size(); ++i, at += kDrawBytes) {
      const DrawCommand& draw = packet.draws[i];
      const uint32_t offsets[] = {at, at + 256, at + 512};
      const uint64_t addresses[] = {base + offsets[0], base + offsets[1], base + offsets[2]};
      std::memcpy(upload_.data + offsets[0], packet.At(draw.vs_consts_offset),
                  16 * kVertexRegisters);
      std::memcpy(upload_.data + offsets[1], packet.At(draw.ps_consts_offset),
                  16 * kPixelRegisters);
      shared_.alpha_reference = packet.Registers(draw.regs_offset).Float(xenos_regs::kAlphaRef);
      std::memcpy(upload_.data + offsets[2], &shared_, sizeof(shared_));

      if (i % kDrawsPerPipeline == 0) {
        const auto& pipeline = *pipelines_[i / kDrawsPerPipeline % kPipelines];
        vkCmdBindPipeline(commands, VK_PIPELINE_BIND_POINT_GRAPHICS,
                          static_cast<const rhi::VulkanPipeline&>(pipeline).vk());
        vkCmdSetDepthBias(commands, 0, 0, 0);
      }
      vkCmdPushConstants(commands, layout,
                         VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, 0,
                         sizeof(addresses), addresses);
      vkCmdBindDescriptorSets(commands, VK_PIPELINE_BIND_POINT_GRAPHICS, layout, kConstantSet, 1,
                              &set, 3, offsets);
      const VkBuffer vertices = buffer(2 * (i % meshes_));
      const VkDeviceSize start = 0;
      vkCmdBindVertexBuffers(commands, 0, 1, &vertices, &start);
      vkCmdBindIndexBuffer(commands, buffer(2 * (i % meshes_) + 1), 0, VK_INDEX_TYPE_UINT16);
      vkCmdDrawIndexed(commands, kIndices, 1, 0, 0, 0);
    }
  }

  std::unique_ptr<DeviceObjects> objects_;
  std::unique_ptr<rhi::RenderTexture> target_;
  std::unique_ptr<rhi::RenderFramebuffer> framebuffer_;
  std::array<std::unique_ptr<rhi::RenderPipeline>, kPipelines> pipelines_;
  uint32_t meshes_;
  std::vector<std::unique_ptr<rhi::RenderBuffer>> buffers_;
  MappedBuffer upload_;
  std::unique_ptr<rhi::RenderDescriptorSet> constants_;
  XenosSharedConstants shared_;
};

// 5,000 draws against the hand-written program, with as many meshes.
bench::Result DrawAgainstFloor(uint32_t meshes) {
  Rig rig;
  Workload work = rig.Scene(5000, meshes);
  HandWritten floor(rig.device(), work.packet.draws.size(), work.meshes);
  const bench::Result result = bench::BestOf(
      "ns/draw", [&] { return rig.NanosecondsPerDraw(work); },
      [&] { return floor.NanosecondsPerDraw(rig.list(), work.packet); }, kRounds);
  bench::Require(rig.allocations() == 0, "a warm frame allocates nothing");
  return result;
}

SARN_BENCHMARK(backend_draw) { return DrawAgainstFloor(5000); }

// The same frame drawing its 250 meshes twenty times each: a buffer is proven once a frame.
SARN_BENCHMARK(backend_draw_shared_meshes) { return DrawAgainstFloor(kSharedMeshes); }

SARN_BENCHMARK(backend_scaling) {
  Rig rig;
  Workload large = rig.Scene(20000, kSharedMeshes);
  Workload small = rig.Scene(2000, kSharedMeshes);
  return bench::BestOf(
      "ns/draw", [&] { return rig.NanosecondsPerDraw(large); },
      [&] { return rig.NanosecondsPerDraw(small); }, kRounds / 2);
}

}  // namespace
}  // namespace sarn::native
