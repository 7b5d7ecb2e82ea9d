/*
 * Fills textures with noise, copies them on the GPU by way of other textures or buffers, and
 * compares the bytes that come back. WriteNoise returns what it wrote, which is the expected
 * result, and Copy sets the layouts before it records a test's own commands. Each gpu_.Run has its
 * results ready when it returns, so the tests read mapped memory straight after it.
 */
#include <random>

#include "tests/render_interface/rhi_fixture.h"

namespace rhi {
namespace {

using Location = RenderTextureCopyLocation;
using Stages = RenderBarrierStages;

constexpr uint32_t kCountComp[] = {
#include "spirv/count.comp.inc"
};

class RhiCopy : public RhiTest {
 protected:
  // Noise makes a swapped row, level or layer show up, which a flat colour would hide. The
  // generator keeps its state between calls, so levels and faces written in one test differ.
  std::vector<uint8_t> Noise(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random_());
    return bytes;
  }

  std::vector<uint8_t> WriteNoise(RenderTexture& texture, size_t size, uint32_t level = 0,
                                  uint32_t layer = 0) {
    std::vector<uint8_t> bytes = Noise(size);
    gpu_.WriteTexture(texture, std::as_bytes(std::span(bytes)), level, layer);
    return bytes;
  }

  // Both barriers come first because Vulkan demands these layouts when the copy runs. The volume
  // test passes null for the target, as it copies into a buffer, which has no layout.
  void Copy(RenderTexture* to, RenderTexture* from,
            const std::function<void(RenderCommandList&)>& record) {
    gpu_.Run([&](RenderCommandList& list) {
      list.barrier(RenderBarrierStages::COPY, to, RenderTextureLayout::COPY_DEST);
      list.barrier(RenderBarrierStages::COPY, from, RenderTextureLayout::COPY_SOURCE);
      record(list);
    });
  }

  std::minstd_rand random_;
};

// The sizes are bytes per level of a 20 x 6 texture: 20 x 6, 10 x 3, 5 x 1, 2 x 1 and 1 x 1, each
// side halved, rounded down and held at 1. BC1 stores 4 x 4 blocks of 8 bytes, rounded up, so 10 x
// 3 texels take 3 x 1 blocks, or 24 bytes.
TEST_F(RhiCopy, MipChainsArriveWhole) {
  const std::pair<RenderFormat, std::vector<size_t>> cases[] = {
      {RenderFormat::R8G8B8A8_UNORM, {20 * 6 * 4, 10 * 3 * 4, 5 * 4, 2 * 4, 4}},
      {RenderFormat::BC1_UNORM, {5 * 2 * 8, 3 * 8, 2 * 8, 8, 8}}};
  for (const auto& [format, sizes] : cases) {
    const RenderTextureDesc desc = {.width = 20, .height = 6, .mipLevels = 5, .format = format};
    const auto source = device_.createTexture(desc);
    const auto at_once = device_.createTexture(desc);
    const auto by_level = device_.createTexture(desc);
    std::vector<std::vector<uint8_t>> levels;
    // The number of levels stored so far is the index of the one being written, as the argument is
    // evaluated before push_back grows the vector.
    for (const size_t size : sizes) levels.push_back(WriteNoise(*source, size, CountOf(levels)));
    Copy(at_once.get(), source.get(),
         [&](auto& list) { list.copyTexture(at_once.get(), source.get()); });
    for (uint32_t level = 0; level < 5; ++level) {
      Copy(by_level.get(), source.get(), [&](RenderCommandList& list) {
        list.copyTextureRegion(Location::Subresource(by_level.get(), level),
                               Location::Subresource(source.get(), level));
      });
      EXPECT_EQ(gpu_.ReadTexture(*at_once, level), levels[level]);
      EXPECT_EQ(gpu_.ReadTexture(*by_level, level), levels[level]);
    }
  }
}

TEST_F(RhiCopy, CubeFacesStayApart) {
  const auto cube = device_.createTexture(
      {.width = 4, .height = 4, .arraySize = 6, .flags = RenderTextureFlags::CUBE});
  EXPECT_TRUE(
      cube->createTextureView({.dimension = RenderTextureViewDimension::TEXTURE_CUBE})->isValid());
  std::vector<std::vector<uint8_t>> faces;
  for (uint32_t face = 0; face < 6; ++face) faces.push_back(WriteNoise(*cube, 64, 0, face));
  const auto pool = device_.createPool({});
  const auto pooled = pool->createTexture({.width = 4, .height = 4});
  // Only the expectation for face 3 changes, so a copy that lands on another face fails twice:
  // there and at face 3.
  faces[3] = WriteNoise(*pooled, 64);
  Copy(cube.get(), pooled.get(), [&](RenderCommandList& list) {
    list.copyTextureRegion(Location::Subresource(cube.get(), 0, 3),
                           Location::Subresource(pooled.get()));
  });
  for (uint32_t face = 0; face < 6; ++face)
    EXPECT_EQ(gpu_.ReadTexture(*cube, 0, face), faces[face]);
}

TEST_F(RhiCopy, BoxOfAVolumeLandsAtItsPlaceInABuffer) {
  const auto volume = device_.createTexture({.dimension = RenderTextureDimension::TEXTURE_3D,
                                             .width = 4,
                                             .height = 4,
                                             .depth = 4,
                                             .format = RenderFormat::R16_UNORM});
  const std::vector<uint8_t> texels = WriteNoise(*volume, 4 * 4 * 4 * 2);
  constexpr size_t kOffset = 16, kRow = 8, kRows = 5;
  // The 16 bytes of offset and three slices of 5 rows of 8 two-byte texels make 256 bytes.
  std::vector<uint8_t> expected(kOffset + kRow * kRows * 3 * 2);
  const auto buffer = device_.createBuffer({expected.size(), RenderHeapType::READBACK});
  auto* bytes = static_cast<uint8_t*>(buffer->map());
  // Zeroes let the comparison of the whole buffer also catch bytes written outside the box.
  std::fill_n(bytes, expected.size(), 0);
  Copy(nullptr, volume.get(), [&](RenderCommandList& list) {
    // The box takes x 1 to 3, y 2 to 3 and z 1 to 2, ends excluded in the initialiser, and lands
    // at (2, 3, 1). Its first texel is read at byte ((1 * 4 + 2) * 4 + 1) * 2 = 50 and arrives at
    // 16 + ((1 * 5 + 3) * 8 + 2) * 2 = 148.
    const RenderBox box = {1, 2, 1, 4, 4, 3};
    list.copyTextureRegion(Location::PlacedFootprint(buffer.get(), RenderFormat::R16_UNORM, kRow,
                                                     kRows, 3, kRow, kOffset),
                           Location::Subresource(volume.get()), 2, 3, 1, &box);
  });
  for (size_t z = 0; z < 2; ++z) {
    for (size_t y = 0; y < 2; ++y) {
      std::copy_n(&texels[(((z + 1) * 4 + y + 2) * 4 + 1) * 2], 3 * 2,
                  &expected[kOffset + (((z + 1) * kRows + y + 3) * kRow + 2) * 2]);
    }
  }
  EXPECT_EQ(std::vector(bytes, bytes + expected.size()), expected);
}

// Synchronisation validation sees these writes, as it does not see those through a device address:
// a buffer barrier that did not make them available would be reported.
TEST_F(RhiCopy, BufferBarrierHandsAGpuWriteOn) {
  constexpr RenderFormat kFormat = RenderFormat::R8G8B8A8_UNORM;
  const auto source = device_.createTexture({.width = 4, .height = 2});
  const auto target = device_.createTexture({.width = 4, .height = 2});
  const std::vector<uint8_t> texels = WriteNoise(*source, 4 * 2 * 4);
  const auto between = device_.createBuffer({4 * 2 * 4});
  gpu_.Run([&](RenderCommandList& list) {
    list.barrier(Stages::COPY, source.get(), RenderTextureLayout::COPY_SOURCE);
    list.barrier(Stages::COPY, target.get(), RenderTextureLayout::COPY_DEST);
    list.barrier(Stages::COPY, between.get());
    list.copyTextureRegion(Location::PlacedFootprint(between.get(), kFormat, 4, 2, 1, 4),
                           Location::Subresource(source.get()));
    // The copy above writes the buffer and the one below reads it in the same list. The stage is
    // the same on both sides, yet the barrier is needed: without it the read may overtake the
    // write.
    list.barrier(Stages::COPY, between.get());
    list.copyTextureRegion(Location::Subresource(target.get()),
                           Location::PlacedFootprint(between.get(), kFormat, 4, 2, 1, 4));
  });
  EXPECT_EQ(gpu_.ReadTexture(*target), texels);

  const RenderDescriptorRange range = {RenderDescriptorRangeType::STORAGE_RAW_BUFFER};
  const RenderDescriptorSetDesc set_desc = {&range, 1};
  const auto layout = device_.createPipelineLayout({nullptr, 0, &set_desc, 1});
  const auto shader = Shader(kCountComp);
  const auto pipeline = device_.createComputePipeline({layout.get(), shader.get()});
  const auto words =
      device_.createBuffer({64, RenderHeapType::DEFAULT, RenderBufferFlags::STORAGE});
  const auto set = device_.createDescriptorSet(set_desc);
  set->setBuffer(0, words.get());
  const auto readback = device_.createBuffer({64, RenderHeapType::READBACK});
  // The same hand-over from a compute shader, which reaches the buffer through a descriptor. The
  // two groups have to fill all 16 words, word i with i + 100, before the copy to the readback
  // buffer reads them.
  gpu_.Run([&](RenderCommandList& list) {
    list.barrier(Stages::COMPUTE, words.get());
    list.setPipeline(pipeline.get());
    list.setComputePipelineLayout(layout.get());
    list.setComputeDescriptorSet(set.get(), 0);
    list.dispatch(2, 1, 1);
    list.barrier(Stages::COPY, words.get());
    list.copyBuffer(readback.get(), words.get());
  });
  const auto* counted = static_cast<const uint32_t*>(readback->map());
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(counted[i], i + 100);
}

}  // namespace
}  // namespace rhi
