/*
 * Draws, clears, resolves, dispatches and queries on a device, then compares the pixels, words and
 * counters that come back. A typical test makes a pipeline from FlatDesc or PositionDesc, binds a
 * Target, records inside gpu_.Run and reads the result after it. The descriptions use the
 * fixture's current layout_, flat_ and cover_, so a test that needs another shader or layout
 * replaces the member first. Swapped exchanges a global switch or Vulkan function for a scope, and
 * the counters tell apart ways of working that give the same pixels.
 */
#include <algorithm>
#include <array>
#include <thread>

#include "render_interface/builders.h"
#include "tests/render_interface/rhi_fixture.h"

namespace rhi {
namespace {

using testing::Each;
using testing::ElementsAre;
using Stages = RenderBarrierStages;
using Type = RenderDescriptorRangeType;

constexpr uint32_t kPositionVert[] = {
#include "spirv/position.vert.inc"
};
constexpr uint32_t kBindlessFrag[] = {
#include "spirv/bindless.frag.inc"
};
constexpr uint32_t kInvertFrag[] = {
#include "spirv/invert.frag.inc"
};
constexpr uint32_t kSquaresComp[] = {
#include "spirv/squares.comp.inc"
};

class RhiDrawing : public RhiTest {
 protected:
  // Passes, barriers, load clears, clears in a pass, partial clears.
  static std::array<uint32_t, 5> TakeCounters() {
    // Reading a counter also sets it to zero, so each call reports what happened since the last
    // one. Call it once before the part to be measured, to drop what the setup counted.
    return {g_statRenderPasses.exchange(0), g_statBarriers.exchange(0),
            g_statLoadClears.exchange(0), g_statClearsInPass.exchange(0),
            g_statClearsPartial.exchange(0)};
  }
  // Positions from slot 0, and from slot 1 an offset shared by every vertex.
  RenderGraphicsPipelineDesc PositionDesc() {
    // Slot 0 steps 8 bytes per vertex, two floats. Slot 1 has a stride of 0, so every vertex reads
    // the same offset. The arrays are static because the description keeps pointers to them after
    // this method returns.
    static constexpr RenderInputSlot kSlots[] = {{0, 8}, {1, 0}};
    static constexpr RenderInputElement kElements[] = {
        {.format = RenderFormat::R32G32_FLOAT},
        {.location = 1, .format = RenderFormat::R32G32_FLOAT, .slotIndex = 1}};
    // Must come before FlatDesc(), which puts the shader into the description. The member also
    // keeps it alive until the caller has made the pipeline.
    cover_ = Shader(kPositionVert);
    RenderGraphicsPipelineDesc desc = FlatDesc();
    desc.inputSlots = kSlots;
    desc.inputElements = kElements;
    desc.inputSlotCount = desc.inputElementCount = 2;
    return desc;
  }
};

TEST_F(RhiDrawing, SamplesBindlessTexturesChosenThroughADynamicOffset) {
  const auto sampler = device_.createSampler({});
  const RenderSampler* immutable = sampler.get();
  RenderDescriptorSetBuilder table;
  table.begin();
  table.addRange({Type::SAMPLER, 1, 0, &immutable});
  // addRange returns where the range starts in the set. The tests below count textures from there,
  // up to the last one, first_texture + 32767.
  const uint32_t first_texture = table.addRange({Type::TEXTURE, 32768, 1});
  table.end(true, 32768);
  immutable = nullptr;  // The builder has its own copy.
  RenderDescriptorSetBuilder constants;
  constants.addRange({Type::DYNAMIC_CONSTANT_BUFFER});
  constants.end();
  RenderPipelineLayoutBuilder builder;
  builder.addPushConstant({.size = sizeof(Push)});
  // The number returned is the set's index, which the draws below use: the table is set 0 and the
  // constants are set 1.
  EXPECT_EQ(builder.addDescriptorSet(table.desc()), 0);
  EXPECT_EQ(builder.addDescriptorSet(constants.desc()), 1);
  builder.end();
  // Both members are replaced before FlatDesc() is called, so that the pipeline gets this layout
  // and the bindless shader.
  layout_ = device_.createPipelineLayout(builder.desc());
  flat_ = Shader(kBindlessFrag);
  const auto pipeline = device_.createGraphicsPipeline(FlatDesc());

  const auto texture = device_.createTexture({});
  const uint32_t texel = 0xFF336699;
  gpu_.WriteTexture(*texture, std::as_bytes(std::span(&texel, 1)));
  // The texel 0xFF336699 has red 0x99, green 0x66 and blue 0x33. The view takes red from blue,
  // green from zero and blue from red, which gives 0xFF990033.
  const auto swizzled = texture->createTextureView(
      {.componentMapping = {RenderSwizzle::B, RenderSwizzle::ZERO, RenderSwizzle::R}});
  const auto table_set = device_.createDescriptorSet(table.desc());
  table_set->setTexture(first_texture + 4, texture.get(), RenderTextureLayout::SHADER_READ);
  table_set->setTexture(first_texture + 32767, texture.get(), RenderTextureLayout::SHADER_READ,
                        swizzled.get());
  // Entry 64 lies at byte 256, the second dynamic offset. Vulkan lets no device ask for a coarser
  // uniform buffer alignment than 256, so the offset is valid everywhere. The descriptor itself
  // covers only 16 bytes from wherever the offset points.
  std::array<uint32_t, 128> indices = {4};
  indices[64] = 32767;
  const auto buffer = gpu_.Upload(std::as_bytes(std::span(indices)), RenderBufferFlags::CONSTANT);
  const auto constant_set = device_.createDescriptorSet(constants.desc());
  constant_set->setBuffer(0, buffer.get(), 16);

  const Target target = MakeTarget(2, 1);
  gpu_.Run([&](RenderCommandList& list) {
    target.Bind(list);
    list.setGraphicsPipelineLayout(layout_.get());
    list.setGraphicsDescriptorSet(table_set.get(), 0);
    for (const int32_t x : {0, 1}) {
      const uint32_t offset = x * 256;
      // Binding the set again with another offset between the draws is what changes the texture:
      // pixel 0 reads index 4 and pixel 1 reads index 32767.
      list.setGraphicsDescriptorSetDynamic(constant_set.get(), 1, &offset, 1);
      Fill(list, pipeline.get(), 0, {x, 0, x + 1, 1});
    }
  });
  EXPECT_THAT(gpu_.ReadPixels(*target.color), ElementsAre(0xFF336699, 0xFF990033));
}

TEST_F(RhiDrawing, ClearsGiveTheSamePixelsFoldedOrNot) {
  enum Mode { kUnfolded, kFolded, kNoClearPass };
  // The modes record clears as separate commands, fold them into the load operations of a pass, or
  // try to fold but get no render pass for it. Passes and barriers must not differ. In the last
  // mode the three load clears drop to 0, while the counts of the other clears stay as in the
  // folded mode.
  const std::pair<Mode, std::array<uint32_t, 5>> cases[] = {
      {kUnfolded, {3, 6, 0, 0, 0}}, {kFolded, {3, 6, 3, 1, 1}}, {kNoClearPass, {3, 6, 0, 1, 1}}};
  RenderGraphicsPipelineDesc desc = FlatDesc(kDepthStencil);
  desc.stencilEnabled = true;
  desc.stencilReference = 9;
  desc.stencilFrontFace.function = desc.stencilBackFace.function = RenderComparisonFunction::EQUAL;
  const auto where_stencil_is_9 = device_.createGraphicsPipeline(desc);

  for (const auto& [mode, counters] : cases) {
    SCOPED_TRACE(mode);
    // The targets are made before vkCreateRenderPass is replaced below, so the refusal cannot hit
    // their creation.
    const Target target = MakeTarget(4, 1, kDepthStencil);
    const Target undrawn = MakeTarget(1, 1, kDepthStencil);
    const Swapped folding(g_clearLoadOps, mode != kUnfolded);
    const PFN_vkCreateRenderPass refuse = [](auto...) { return VK_ERROR_OUT_OF_HOST_MEMORY; };
    const Swapped passes(vkCreateRenderPass, mode == kNoClearPass ? refuse : vkCreateRenderPass);
    TakeCounters();
    gpu_.Run([&](RenderCommandList& list) {
      // The rectangles reach outside the 4 x 1 target and have to be cut to it: beyond covers all
      // of it, and last covers just pixel 3.
      const RenderRect beyond = {-5, -5, 9, 9}, second = {1, 0, 2, 1}, last = {3, -2, 8, 8};
      target.Bind(list);
      list.clearColor(0, ColorOf(kBlack));
      list.clearColor(0, ColorOf(kRed), &beyond, 1);
      // Each of these two calls clears one aspect and carries a value for the other that must be
      // ignored. Depth ends at 0.25, not 0.75, and stencil at 9, not 1; with 1 the green draw
      // would fail its test.
      list.clearDepthStencil(true, false, 0.25f, 1);
      list.clearDepthStencil(false, true, 0.75f, 9);
      Fill(list, where_stencil_is_9.get(), kGreen, {0, 0, 1, 1});
      list.barriers(Stages::GRAPHICS, nullptr, 0, nullptr, 0);
      list.clearColor(0, ColorOf(kBlue), &second, 1);
      target.Bind(list);
      list.clearColor(0, ColorOf(kBlack), &last, 1);
      undrawn.Bind(list);
      // Nothing is drawn to this target afterwards, so a clear that is held back for a later pass
      // must still be carried out when the list ends.
      list.clearColor(0, ColorOf(kBlue));
    });
    EXPECT_EQ(TakeCounters(), counters);
    EXPECT_THAT(gpu_.ReadPixels(*target.color), ElementsAre(kGreen, kBlue, kRed, kBlack));
    EXPECT_THAT(gpu_.ReadPixels<float>(*target.depth), Each(0.25f));
    EXPECT_THAT(gpu_.ReadPixels(*undrawn.color), ElementsAre(kBlue));
  }
}

TEST_F(RhiDrawing, TestsDepthAndStencil) {
  RenderGraphicsPipelineDesc desc = FlatDesc(kDepthStencil);
  desc.depthEnabled = desc.depthWriteEnabled = desc.stencilEnabled = true;
  desc.stencilReference = 5;
  // Where depth passes, the stencil becomes 5. Where it fails, the old value is inverted, so a 5
  // turns into 0xFA, the reference of the second pipeline.
  desc.stencilFrontFace = desc.stencilBackFace = {.passOp = RenderStencilOp::REPLACE,
                                                  .depthFailOp = RenderStencilOp::INVERT};
  const auto marking = device_.createGraphicsPipeline(desc);
  desc.depthEnabled = false;
  desc.stencilReference = 0xFF ^ 5;
  desc.stencilFrontFace = desc.stencilBackFace = {.function = RenderComparisonFunction::EQUAL};
  const auto where_depth_failed = device_.createGraphicsPipeline(desc);

  const Target target = MakeTarget(4, 1, kDepthStencil);
  gpu_.Run([&](RenderCommandList& list) {
    target.Bind(list);
    list.clearColor(0, ColorOf(kBlack));
    list.clearDepthStencil(true, true, 1, 0);
    // Red sets pixels 0 and 1 to depth 0.5 and stencil 5. Green fails at pixel 1, since 0.75 is
    // behind 0.5, and inverts the stencil there; at pixel 2 it passes. Blue covers everything but
    // meets 0xFA only at pixel 1.
    Fill(list, marking.get(), kRed, {0, 0, 2, 1}, 0.5f);
    Fill(list, marking.get(), kGreen, {1, 0, 3, 1}, 0.75f);
    Fill(list, where_depth_failed.get(), kBlue);
  });
  EXPECT_THAT(gpu_.ReadPixels(*target.color), ElementsAre(kRed, kBlue, kGreen, kBlack));
  EXPECT_THAT(gpu_.ReadPixels<float>(*target.depth), ElementsAre(0.5f, 0.5f, 0.75f, 1));
}

TEST_F(RhiDrawing, BlendsByEveryPlainFactor) {
  using enum RenderBlendFactor;
  // The source is (0.2, alpha 0.4) over a destination of (0.6, alpha 0.8), times 255.
  const std::pair<RenderBlendFactor, double> cases[] = {
      {ZERO, 0},        {ONE, 1},
      {SRC_COLOR, 0.2}, {ONE_MINUS_SRC_COLOR, 0.8},
      {SRC_ALPHA, 0.4}, {ONE_MINUS_SRC_ALPHA, 0.6},
      {DST_COLOR, 0.6}, {ONE_MINUS_DST_COLOR, 0.4},
      {DST_ALPHA, 0.8}, {ONE_MINUS_DST_ALPHA, 0.2}};
  const Target target = MakeTarget(1, 1);
  for (const auto& [factor, weight] : cases) {
    RenderGraphicsPipelineDesc desc = FlatDesc();
    // With a source factor of ZERO, reverse subtraction leaves the destination times the factor:
    // for SRC_ALPHA 153 * 0.4 = 61.2. Subtraction the other way round would be held at 0.
    desc.renderTargetBlend[0] = {true, ZERO, factor, RenderBlendOp::REVERSE_SUBTRACT};
    // Only red is written, so the other three channels must keep their cleared values.
    desc.renderTargetBlend[0].writeMask = 1;
    const auto pipeline = device_.createGraphicsPipeline(desc);
    gpu_.Run([&](RenderCommandList& list) {
      target.Bind(list);
      list.clearColor(0, ColorOf(0xCC999999));
      Fill(list, pipeline.get(), 0x66333333);
    });
    EXPECT_THAT(gpu_.ReadTexture(*target.color),
                ElementsAre(testing::ResultOf([](int red) { return red * 1.0; },
                                              testing::DoubleNear(0x99 * weight, 1)),
                            0x99, 0x99, 0xCC));
  }
}

// The software device cannot blend into signed formats, and the validation layer knows it.
TEST_F(RhiDrawing, BlendingIsLeftOffForATargetThatCannotBlend) {
  RenderGraphicsPipelineDesc desc = FlatDesc();
  desc.renderTargetFormat[0] = RenderFormat::R16G16_SNORM;
  // Blending is asked for here, so the pipeline comes out valid only if the device drops it for
  // this format.
  desc.renderTargetBlend[0] = {true, RenderBlendFactor::ONE, RenderBlendFactor::ONE};
  EXPECT_TRUE(IsValid(device_.createGraphicsPipeline(desc).get()));
}

TEST_F(RhiDrawing, DrawsIndexedStripsAndResolvesFourSamples) {
  RenderGraphicsPipelineDesc desc = PositionDesc();
  desc.multisampling.sampleCount = 4;
  desc.primitiveTopology = RenderPrimitiveTopology::TRIANGLE_STRIP;
  const auto pipeline = device_.createGraphicsPipeline(desc);

  // Two strips: over the left pixel and a half of four, and over the last one.
  const float corners[] = {9, 9,    -1, -1,   -1, 1, -0.25f, -1, -0.25f,
                           1, 0.5f, -1, 0.5f, 1,  1, -1,     1,  1};
  // The draw starts at index 1 and adds 1 to each vertex number, so it uses corners 1 to 4 and 5
  // to 8. Ignoring either would bring in corner 0 at (9, 9) or the leading 7. The 0xFFFF cuts the
  // strip and is compared before the addition.
  const uint16_t indices[] = {7, 0, 1, 2, 3, 0xFFFF, 4, 5, 6, 7};
  const auto vertex_buffer =
      gpu_.Upload(std::as_bytes(std::span(corners)), RenderBufferFlags::VERTEX);
  const auto index_buffer =
      gpu_.Upload(std::as_bytes(std::span(indices)), RenderBufferFlags::INDEX);
  const Target target = MakeTarget(4, 1, RenderFormat::UNKNOWN, 4);
  const auto whole = device_.createTexture({.width = 4});
  const auto part = device_.createTexture({.width = 3});
  const uint32_t blue[] = {kBlue, kBlue, kBlue};
  gpu_.WriteTexture(*part, std::as_bytes(std::span(blue)));
  gpu_.Run([&](RenderCommandList& list) {
    target.Bind(list);
    list.clearColor(0, ColorOf(kBlack));
    const Push push = {ColorOf(0xFF0000C8)};
    // Slot 1 is given no buffer. The shader's offset has to read as zero then, or the strips would
    // move.
    const RenderVertexBufferView vertices[] = {{{vertex_buffer.get()}}, {}};
    const RenderIndexBufferView index_view = {{index_buffer.get()}};
    list.setPipeline(pipeline.get());
    list.setGraphicsPipelineLayout(layout_.get());
    list.setGraphicsPushConstants(0, &push);
    list.setScissors(&kEverywhere, 1);
    list.setVertexBuffers(0, vertices, 2);
    list.setIndexBuffer(&index_view);
    list.drawIndexedInstanced(9, 1, 1, 1, 0);
    const RenderTextureBarrier barriers[] = {
        {target.color.get(), RenderTextureLayout::RESOLVE_SOURCE},
        {whole.get(), RenderTextureLayout::RESOLVE_DEST},
        {part.get(), RenderTextureLayout::RESOLVE_DEST}};
    list.barriers(Stages::COPY, nullptr, 0, barriers, 3);
    list.resolveTexture(whole.get(), target.color.get());
  });
  const Target other = MakeTarget(1, 1);
  gpu_.Run([&](RenderCommandList& list) {
    other.Bind(list);
    list.clearColor(0, {});  // Leaves a pass open.
    // Source pixels 1 and 2 go to x = 1 of the smaller texture, whose pixel 0 stays blue. Pixel 1
    // has two of four samples covered, so red 200 over black averages to 100, or 0x64.
    const RenderRect middle = {1, 0, 3, 1};
    // No barriers are needed here because both textures still have the layouts the first list gave
    // them. Vulkan forbids a resolve command inside a render pass, so the open pass has to be
    // ended first.
    list.resolveTextureRegion(part.get(), 1, 0, target.color.get(), &middle);
  });
  EXPECT_THAT(gpu_.ReadPixels(*whole), ElementsAre(0xFF0000C8, 0xFF000064, kBlack, 0xFF0000C8));
  EXPECT_THAT(gpu_.ReadPixels(*part), ElementsAre(kBlue, 0xFF000064, kBlack));
}

TEST_F(RhiDrawing, DrawsWithEightBitIndices) {
  RenderGraphicsPipelineDesc desc = PositionDesc();
  const auto pipeline = device_.createGraphicsPipeline(desc);
  // The left half; read as 16-bit, the indices would name no vertex.
  const float corners[] = {9, 9, -1, -1, -1, 1, 0, -1, 0, 1};
  // Two triangles over corners 1 to 4. The last two bytes belong to the view's 8 bytes but are not
  // drawn, as the draw takes six indices.
  const uint8_t indices[] = {1, 2, 3, 2, 3, 4, 0, 0};
  const auto vertex_buffer =
      gpu_.Upload(std::as_bytes(std::span(corners)), RenderBufferFlags::VERTEX);
  const auto index_buffer =
      gpu_.Upload(std::as_bytes(std::span(indices)), RenderBufferFlags::INDEX);
  const Target target = MakeTarget(4, 1);
  gpu_.Run([&](RenderCommandList& list) {
    target.Bind(list);
    list.clearColor(0, ColorOf(kBlack));
    const Push push = {ColorOf(kRed)};
    const RenderVertexBufferView vertices[] = {{{vertex_buffer.get()}}, {}};
    const RenderIndexBufferView index_view = {{index_buffer.get()}, 8, RenderFormat::R8_UINT};
    list.setPipeline(pipeline.get());
    list.setGraphicsPipelineLayout(layout_.get());
    list.setGraphicsPushConstants(0, &push);
    list.setScissors(&kEverywhere, 1);
    list.setVertexBuffers(0, vertices, 2);
    list.setIndexBuffer(&index_view);
    list.drawIndexedInstanced(6, 1, 0, 0, 0);
  });
  EXPECT_THAT(gpu_.ReadPixels(*target.color), ElementsAre(kRed, kRed, kBlack, kBlack));
}

TEST_F(RhiDrawing, ReadsItsOwnTargetAsAnInputAttachment) {
  const Swapped inputs(g_colorInputAttachments, true);
  const auto plain = device_.createGraphicsPipeline(FlatDesc());
  const RenderDescriptorRange range = {Type::INPUT_ATTACHMENT};
  // The old layout is kept in a local because the plain pipeline was made with it. The new one
  // declares the input attachment for the inverting pipeline.
  const auto plain_layout = std::exchange(layout_, Layout({{&range, 1}}));
  flat_ = Shader(kInvertFrag);
  const auto inverting = device_.createGraphicsPipeline(FlatDesc());
  const Target target = MakeTarget(3, 1);
  const uint32_t before[] = {0x00112233, 0, 0};
  gpu_.WriteTexture(*target.color, std::as_bytes(std::span(before)));
  const auto set = device_.createDescriptorSet({&range, 1});
  // The target is read and written in the same pass, which the GENERAL layout permits.
  set->setTexture(0, target.color.get(), RenderTextureLayout::GENERAL);
  gpu_.Run([&](RenderCommandList& list) {
    target.Bind(list);
    // Drops what binding the target counted, so that only the draws remain.
    TakeCounters();
    Fill(list, plain.get(), kRed, {1, 0, 3, 1});
    list.setGraphicsDescriptorSet(set.get(), 0);
    // This draw reads what the red one wrote, so a barrier must come between them: pixel 1 ends as
    // ~kRed. Blue then overwrites what was being read and needs the second barrier. Green follows
    // blue as a plain draw and needs none, which makes two barriers in a single pass.
    Fill(list, inverting.get(), 0);
    Fill(list, plain.get(), kBlue, {2, 0, 3, 1});
    Fill(list, plain.get(), kGreen, {2, 0, 3, 1});
  });
  EXPECT_THAT(TakeCounters(), ElementsAre(1, 2, 0, 0, 0)) << "a barrier on each side of the read";
  EXPECT_THAT(gpu_.ReadPixels(*target.color), ElementsAre(~before[0], ~kRed, kGreen));
}

// Neither the software driver nor validation notices a missing dependency, so it is looked for.
TEST_F(RhiDrawing, OrdersPassesOnOneTargetWithoutABarrier) {
  // The replacement below is used as a plain function pointer and can capture nothing, so the real
  // function is kept in a static. It must be saved before the swap, or the replacement would call
  // itself.
  static PFN_vkCreateRenderPass create;
  create = vkCreateRenderPass;
  const Swapped check(vkCreateRenderPass, [](VkDevice device, const auto* info, auto... rest) {
    // Looks for a dependency from work before the pass that makes earlier depth and stencil writes
    // available and lets the new pass read colour. A pass without dependencies fails as well,
    // since any_of over an empty range is false.
    const auto follows_earlier_passes = [](const VkSubpassDependency& it) {
      return it.srcSubpass == VK_SUBPASS_EXTERNAL &&
             (it.srcAccessMask & VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT) &&
             (it.dstAccessMask & VK_ACCESS_COLOR_ATTACHMENT_READ_BIT);
    };
    EXPECT_TRUE(std::any_of(info->pDependencies, info->pDependencies + info->dependencyCount,
                            follows_earlier_passes));
    return create(device, info, rest...);
  });
  for (const bool with_inputs : {false, true}) {
    const Swapped inputs(g_colorInputAttachments, with_inputs);
    const auto pipeline = device_.createGraphicsPipeline(FlatDesc(kDepthStencil));
    const Target target = MakeTarget(2, 1, kDepthStencil);
    gpu_.Run([&](RenderCommandList& list) {
      target.Bind(list);
      Fill(list, pipeline.get(), kRed);
      // Sets the same framebuffer again with no barrier between the two draws; green must still
      // land over red at pixel 1.
      list.setFramebuffer(target.framebuffer.get());
      Fill(list, pipeline.get(), kGreen, {1, 0, 2, 1});
      list.barrier(Stages::COPY, target.color.get(), RenderTextureLayout::COPY_SOURCE);
    });
    EXPECT_THAT(gpu_.ReadPixels(*target.color), ElementsAre(kRed, kGreen));
  }
}

TEST_F(RhiDrawing, DrawsIntoOneLevelOfATexture) {
  const auto texture = device_.createTexture(
      {.width = 16, .height = 2, .mipLevels = 4, .flags = RenderTextureFlags::RENDER_TARGET});
  // Level 2 of a 16 x 2 texture is 4 x 1: the height would shift to 0 and is held at 1. The
  // framebuffer has to take its size from the view's level and not from the texture.
  const auto level = texture->createTextureView({.mipLevels = 1, .mipSlice = 2});
  const RenderTextureView* view = level.get();
  const auto framebuffer = device_.createFramebuffer({nullptr, &view, 1});
  EXPECT_EQ(std::pair(framebuffer->getWidth(), framebuffer->getHeight()), std::pair(4u, 1u));
  gpu_.Run([&](RenderCommandList& list) {
    list.barrier(Stages::GRAPHICS, texture.get(), RenderTextureLayout::COLOR_WRITE);
    list.setFramebuffer(framebuffer.get());
    list.clearColor(0, ColorOf(kGreen));
  });
  EXPECT_THAT(gpu_.ReadPixels(*texture, 2), ElementsAre(kGreen, kGreen, kGreen, kGreen));
}

TEST_F(RhiDrawing, ComputeWritesThroughADeviceAddress) {
  // The 8 bytes hold the buffer's 64-bit address. The shader gets at the words through it alone,
  // so no descriptor set is bound.
  const RenderPushConstantRange push = {.size = 8, .stageFlags = RenderShaderStageFlags::COMPUTE};
  const auto layout = device_.createPipelineLayout({&push, 1});
  const auto shader = Shader(kSquaresComp);
  const auto pipeline = device_.createComputePipeline({layout.get(), shader.get()});
  const auto words =
      device_.createBuffer({64, RenderHeapType::DEFAULT,
                            RenderBufferFlags::STORAGE | RenderBufferFlags::DEVICE_ADDRESS});
  const auto readback = device_.createBuffer({64, RenderHeapType::READBACK});
  const Target target = MakeTarget(1, 1);
  gpu_.Run([&](RenderCommandList& list) {
    const uint64_t address = words->getDeviceAddress();
    list.barrier(Stages::COMPUTE, words.get());
    target.Bind(list);
    list.clearColor(0, {});  // Leaves a pass open.
    list.setPipeline(pipeline.get());
    list.setComputePipelineLayout(layout.get());
    list.setComputePushConstants(0, &address);
    // Vulkan allows no dispatch inside a render pass, so the pass left open by the clear has to
    // end first. The two groups fill 16 words with their squares.
    list.dispatch(2, 1, 1);
    list.barrier(Stages::COPY, words.get());
    list.copyBuffer(readback.get(), words.get());
  });
  const auto* squares = static_cast<const uint32_t*>(readback->map());
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(squares[i], i * i);
}

TEST_F(RhiDrawing, QueriesSpanPasses) {
  const auto pipeline = device_.createGraphicsPipeline(FlatDesc());
  const auto occlusion = device_.createOcclusionQueryPool(2);
  const auto timestamps = device_.createQueryPool(3);
  const Target targets[] = {MakeTarget(64, 64), MakeTarget(64, 64)};
  gpu_.Run([&](RenderCommandList& list) {
    list.resetQueryPool(occlusion.get(), 0, 2);
    list.resetQueryPool(timestamps.get(), 0, 3);
    list.writeTimestamp(timestamps.get(), 0);
    // The query starts before the first pass and ends after the second, so it must count both
    // targets: 2 * 64 * 64 = 8192 samples. Query 1 is reset but never begun, and its result reads
    // as 0.
    list.beginOcclusionQuery(occlusion.get(), 0);
    for (const Target& target : targets) {
      target.Bind(list);
      Fill(list, pipeline.get(), kRed);
    }
    list.endOcclusionQuery(occlusion.get(), 0);
    list.writeTimestamp(timestamps.get(), 1);
  });
  EXPECT_EQ(StderrOf([&] {
              occlusion->queryResults();
              timestamps->queryFirstResults(2);
            }),
            "");
  EXPECT_THAT(std::span(occlusion->getResults(), 2), ElementsAre(8192, 0));
  EXPECT_GT(timestamps->getResults()[1], timestamps->getResults()[0]);
  // Of the three timestamps only two were written. Asking for the first two succeeds quietly,
  // whereas asking for all finds the third unavailable and reports 0x1, which is VK_NOT_READY.
  EXPECT_EQ(StderrOf([&] { timestamps->queryResults(); }),
            "vkGetQueryPoolResults failed with error code 0x1.\n");
}

TEST_F(RhiDrawing, MakesSpecialisedPipelinesOnEightThreads) {
  constexpr int32_t kCount = 32;
  std::unique_ptr<RenderPipeline> pipelines[kCount];
  {
    // The threads join when this vector is destroyed at the end of the block, so all pipelines
    // exist before the drawing starts.
    std::vector<std::jthread> threads;
    for (uint32_t first = 0; first < 8; ++first) {
      threads.emplace_back([&, first] {
        // Each thread takes every eighth index, thread 3 for example 3, 11, 19 and 27. No two
        // threads write the same element, so the array needs no lock.
        for (uint32_t i = first; i < kCount; i += 8) {
          const auto shader = Shader(kFlatFrag);
          // The shader and the constants live for one turn of the loop, long enough for the call
          // that makes the pipeline.
          const RenderSpecConstant constants[] = {{3, 99}, {7, i}};
          RenderGraphicsPipelineDesc desc = FlatDesc();
          desc.pixelShader = shader.get();
          desc.specConstants = constants;
          desc.specConstantCount = 2;
          pipelines[i] = device_.createGraphicsPipeline(desc);
          // Reads the pipeline cache while other threads are still creating pipelines, so that the
          // two overlap.
          GetVulkanPipelineCacheData(&device_);
        }
      });
    }
  }
  const Target target = MakeTarget(kCount, 1);
  gpu_.Run([&](RenderCommandList& list) {
    target.Bind(list);
    for (int32_t x = 0; x < kCount; ++x) Fill(list, pipelines[x].get(), kBlack, {x, 0, x + 1, 1});
  });
  const std::vector<uint32_t> pixels = gpu_.ReadPixels(*target.color);
  // Constant 7 raises the colour by its value, so pixel x shows whether pipeline x got its own
  // number and not that of another thread.
  for (uint32_t x = 0; x < kCount; ++x) EXPECT_EQ(pixels[x], kBlack + x);
}

}  // namespace
}  // namespace rhi
