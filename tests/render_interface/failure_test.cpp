/*
 * Checks what the render interface does when Vulkan calls fail, when callers pass unsound
 * arguments and when an adapter offers little. A Swapped object stands in for a driver entry point
 * until its scope ends, and StderrOf returns what its callable printed, so a test can force a
 * failure, compare the message and then carry on with the real driver. The RhiFailure tests use
 * the fixture's device_ and gpu_, where a validation error fails the test, so many of them simply
 * make a bad call and go on. The RhiDevice tests make their own device after the swap, because
 * they are about what device creation finds.
 */
#include <gtest/gtest-spi.h>

#include <array>
#include <thread>

#include "render_interface/vulkan/command_queue.h"
#include "render_interface/vulkan/device.h"
#include "tests/render_interface/rhi_fixture.h"

namespace rhi {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using RhiFailure = RhiTest;

// Takes the place of any entry point.
constexpr auto kOutOfMemory = [](auto...) { return VK_ERROR_OUT_OF_DEVICE_MEMORY; };

TEST_F(RhiFailure, ValidationErrorsFailATest) {
  // Vulkan demands that maxLod is not below minLod, and here 1 < 2. The macro passes only if its
  // statement raises exactly one non-fatal failure containing this text. Other tests here that
  // make a bad call without checking its output rest on this.
  EXPECT_NONFATAL_FAILURE(device_.createSampler({.minLOD = 2, .maxLOD = 1}), "maxLod");
}

TEST_F(RhiFailure, FenceOfAFailedSubmitReleasesItsWaiterAndServesAgain) {
  const auto list = gpu_.queue().createCommandList();
  const auto fence = device_.createCommandFence();
  list->begin();
  list->end();
  EXPECT_EQ(StderrOf([&] {
              // Destruction runs in reverse, so the thread is joined before the real vkQueueSubmit
              // comes back. The block therefore ends only once the failed submission has released
              // the waiter, whether that thread began to wait before or after it.
              const Swapped submit(vkQueueSubmit, kOutOfMemory);
              const std::jthread early([&] { gpu_.queue().waitForCommandFence(fence.get()); });
              gpu_.queue().execute(list.get(), fence.get());
            }),
            "vkQueueSubmit failed with error code 0xFFFFFFFE.\n");
  // The same list and fence go through the real driver now, which shows that the failure left
  // neither of them stuck.
  gpu_.queue().execute(list.get(), fence.get());
  gpu_.queue().waitForCommandFence(fence.get());

  // Nobody waits after this failure; the next submission's wait must still reset the fence.
  const auto submit = [&] {
    list->begin();
    list->end();
    gpu_.queue().execute(list.get(), fence.get());
  };
  // The text is dropped here, since the message was already checked above. The capture only keeps
  // the expected failure out of the test's output.
  StderrOf([&] {
    const Swapped failing(vkQueueSubmit, kOutOfMemory);
    submit();
  });
  // One round is not enough: the second submission can use the fence only if the wait of the first
  // round has reset it, as Vulkan refuses a fence that is still signalled.
  for (int i = 0; i < 2; ++i) {
    submit();
    gpu_.queue().waitForCommandFence(fence.get());
  }
}

// The barriers of a list that did not run have not happened: the next list must move its textures
// from where the GPU left them. Two lists change each texture, the second one after the first.
TEST_F(RhiFailure, TexturesOfAListThatDidNotRunKeepTheLayoutsThatTheGpuLeft) {
  using Lists = std::array<const RenderCommandList*, 2>;
  const auto lost = device_.createCommandSemaphore();
  const auto execute = [&](Lists lists, RenderCommandSemaphore* wait) {
    gpu_.queue().executeCommandLists(lists.data(), 2, &wait, wait ? 1 : 0, nullptr, 0, nullptr);
  };
  // Submits no lists, only a signal, and fails. The semaphore is then never signalled, so a later
  // submission that waits for it could not start on the GPU.
  const auto signal_failing = [&](RenderCommandSemaphore* signal) {
    const Swapped failing(vkQueueSubmit, kOutOfMemory);
    gpu_.queue().executeCommandLists(nullptr, 0, nullptr, 0, &signal, 1, nullptr);
  };
  // Each case is one way for a pair of lists to be handed over and not run. The flag is separate
  // because that failure happens while recording, before the lists are executed.
  const struct {
    const char* how;
    bool second_fails_to_end;
    std::function<void(Lists)> execute;
  } cases[] = {
      {"a failed submission", false,
       [&](Lists lists) {
         const Swapped failing(vkQueueSubmit, kOutOfMemory);
         execute(lists, nullptr);
       }},
      {"a wait for a signal that was lost", false,
       [&](Lists lists) {
         signal_failing(lost.get());
         execute(lists, lost.get());
       }},
      {"a list that failed to end", true, [&](Lists lists) { execute(lists, nullptr); }},
  };
  // The order of giving back matters. The first list moves the new texture from its initial layout
  // to the one for drawing, the second from there to COPY_SOURCE. Undoing the second and then the
  // first ends at the initial layout, while the other order would end at the drawing layout, which
  // the GPU never reached.
  for (const auto& [how, second_fails_to_end, not_run] : cases) {
    SCOPED_TRACE(how);
    const Target target = MakeTarget(2, 2);
    const auto first = gpu_.queue().createCommandList();
    const auto second = gpu_.queue().createCommandList();
    first->begin();
    target.Bind(*first);
    first->clearColor(0, ColorOf(kRed));
    second->begin();
    second->barrier(RenderBarrierStages::COPY, target.color.get(),
                    RenderTextureLayout::COPY_SOURCE);
    StderrOf([&] {
      first->end();
      if (second_fails_to_end) {
        // Only the second list fails to end; the first is sound, and the submission that follows
        // has the real entry point.
        const Swapped failing(vkEndCommandBuffer, kOutOfMemory);
        second->end();
      } else {
        second->end();
      }
      not_run({first.get(), second.get()});
    });
    // This list does run. Its barrier must name the layout that the texture really has, or the
    // validation layer fails the test.
    gpu_.Run([&](RenderCommandList& next) {
      target.Bind(next);
      next.clearColor(0, ColorOf(kGreen));
    });
    EXPECT_THAT(gpu_.ReadPixels(*target.color), testing::Each(kGreen));
  }
}

// A list that did not run gives back its own changes newest first, and only those of the recording
// that was submitted: one begun again forgets the first, whose texture may be gone by then.
TEST_F(RhiFailure, AListThatDidNotRunGivesBackWhatItsLastRecordingChanged) {
  const Target target = MakeTarget(2, 2);
  // Moves the texture out of its initial layout for real, so that the layout to be given back
  // later is one that a finished list left behind.
  gpu_.Run([&](RenderCommandList& list) {
    target.Bind(list);
    list.clearColor(0, ColorOf(kRed));
  });
  const auto list = gpu_.queue().createCommandList();
  {
    // The target is destroyed at the end of this block while the list still has its change on
    // record. The begin below must drop that record, or the failed submission would write to a
    // texture that no longer exists.
    const Target gone = MakeTarget(2, 2);
    list->begin();
    gone.Bind(*list);
  }
  list->begin();
  // Two changes of one texture in one list: drawing layout to COPY_SOURCE, then COPY_SOURCE to
  // SHADER_READ. Given back newest first they lead to COPY_SOURCE and then to the drawing layout.
  // Oldest first would stop at COPY_SOURCE.
  list->barrier(RenderBarrierStages::COPY, target.color.get(), RenderTextureLayout::COPY_SOURCE);
  list->barrier(RenderBarrierStages::GRAPHICS, target.color.get(),
                RenderTextureLayout::SHADER_READ);
  list->end();
  EXPECT_EQ(StderrOf([&] {
              const Swapped failing(vkQueueSubmit, kOutOfMemory);
              gpu_.queue().execute(list.get());
            }),
            "vkQueueSubmit failed with error code 0xFFFFFFFE.\n");
  // The validation layer sees whether the next barrier starts from the layout that the GPU left.
  gpu_.Run([&](RenderCommandList& next) {
    target.Bind(next);
    next.clearColor(0, ColorOf(kGreen));
  });
  EXPECT_THAT(gpu_.ReadPixels(*target.color), testing::Each(kGreen));
}

TEST_F(RhiFailure, LongFenceWaitIsReportedEveryFiveSecondsOfItsClock) {
  using namespace std::chrono_literals;
  static std::chrono::steady_clock::time_point g_now;
  // A static outlives the test, so a repeated run in the same process must set the clock back.
  g_now = {};
  const DeviceContext& context = static_cast<VulkanDevice&>(device_).context();
  VulkanQueue hardware;
  vkGetDeviceQueue(context.vk, hardware.family, 0, &hardware.vk);
  // A second queue object over the same hardware queue, made only to hand in a clock that the test
  // controls. No real time passes.
  VulkanCommandQueue queue(context, hardware, [] { return g_now; });
  const auto fence = device_.createCommandFence();
  // A fence that signals after 12 seconds; each poll waits for all of its time.
  const Swapped slow(
      vkWaitForFences, [](VkDevice, uint32_t, const VkFence*, VkBool32, uint64_t timeout) {
        // The clock moves only here, by the timeout asked for. With polls of 5 s it would read 5,
        // 10 and 15: two timeouts, then success, hence two reports and no third. The fence itself
        // is never submitted, so the real call could not end this wait.
        g_now += std::chrono::nanoseconds(timeout);
        return g_now < std::chrono::steady_clock::time_point(12s) ? VK_TIMEOUT : VK_SUCCESS;
      });
  EXPECT_EQ(StderrOf([&] { queue.waitForCommandFence(fence.get()); }),
            "vkWaitForFences: still waiting after 5 s.\n"
            "vkWaitForFences: still waiting after 10 s.\n");
}

TEST_F(RhiFailure, FailedCallsArePrintedAndLeaveInvalidObjects) {
  // Takes the entry point by reference, since the variable itself is replaced. The object is made
  // and destroyed inside the capture, and the text must match exactly, so destroying an invalid
  // object may not print anything either.
  const auto expect_failure = [](auto& entry_point, const char* name, auto create) {
    const Swapped failing(entry_point, kOutOfMemory);
    EXPECT_EQ(StderrOf([&] { EXPECT_FALSE(IsValid(create().get())) << name; }),
              std::string(name) + " failed with error code 0xFFFFFFFE.\n");
  };
// The lambda delays the call until the entry point is replaced, and the stringized name is the one
// that the message must begin with.
#define EXPECT_FAILURE(entry_point, call) \
  expect_failure(entry_point, #entry_point, [&] { return call; })
  const RenderDescriptorRange range = {};
  EXPECT_FAILURE(vkCreateSampler, device_.createSampler({}));
  EXPECT_FAILURE(vkCreateShaderModule, Shader(kFlatFrag));
  // The image view comes after the image, so this shows that a texture is invalid as a whole if
  // only its view fails.
  EXPECT_FAILURE(vkCreateImageView, device_.createTexture({}));
  EXPECT_FAILURE(vkCreateQueryPool, device_.createQueryPool(2));
  EXPECT_FAILURE(vkCreateFence, device_.createCommandFence());
  EXPECT_FAILURE(vkCreateDescriptorSetLayout, Layout({{&range, 1}}));
  EXPECT_FAILURE(vkCreateDescriptorPool, device_.createDescriptorSet({&range, 1}));
  // This call and the next are the same. They fail at two stages of making a pipeline, the render
  // pass and then the pipeline itself.
  EXPECT_FAILURE(vkCreateRenderPass, device_.createGraphicsPipeline(FlatDesc()));
  EXPECT_FAILURE(vkCreateGraphicsPipelines, device_.createGraphicsPipeline(FlatDesc()));
  EXPECT_FAILURE(vkCreateFramebuffer, MakeTarget(1, 1).framebuffer);
  EXPECT_FAILURE(vkAllocateCommandBuffers, gpu_.queue().createCommandList());
}

TEST_F(RhiFailure, InvalidObjectsNeverReachTheDriver) {
  // Asks for 2^50 bytes, one pebibyte, so that the allocation fails. The invalid buffer is then
  // used in every way below, and each use must end quietly.
  const auto buffer = device_.createBuffer({1ull << 50, RenderHeapType::UPLOAD});
  EXPECT_EQ(buffer->map(), nullptr);
  EXPECT_EQ(buffer->getDeviceAddress(), 0);
  EXPECT_FALSE(buffer->createBufferFormattedView(RenderFormat::R32_UINT)->isValid());
  EXPECT_EQ(device_.createBuffer({16})->map(), nullptr);
  const Target bad = MakeTarget(0, 0);
  EXPECT_FALSE(bad.color->createTextureView({})->isValid());
  EXPECT_FALSE(bad.framebuffer->isValid());
  const RenderDescriptorRange unknown = {RenderDescriptorRangeType::UNKNOWN};
  const auto set = device_.createDescriptorSet({&unknown, 1});
  const auto queries = device_.createQueryPool(0);

  const Target good = MakeTarget(1, 1);
  const auto pipeline = device_.createGraphicsPipeline(FlatDesc());
  set->setTexture(0, good.color.get(), RenderTextureLayout::GENERAL);
  // Only the first Fill may reach the picture. The later ones draw in red, each after something
  // invalid was set, so a single draw that slips through spoils the green pixel. Calls that leave
  // no mark on the pixel are watched by the validation layer.
  gpu_.Run([&](RenderCommandList& list) {
    good.Bind(list);
    Fill(list, pipeline.get(), kGreen);
    Fill(list, nullptr, kRed);
    list.setGraphicsDescriptorSet(set.get(), 0);
    Fill(list, pipeline.get(), kRed);
    list.setGraphicsPipelineLayout(nullptr);
    const RenderIndexBufferView indices = {{buffer.get()}};
    list.setIndexBuffer(&indices);
    list.drawIndexedInstanced(3, 1, 0, 0, 0);
    list.clearColor(8, {});
    list.clearDepthStencil(true, true, 0, 0);
    // From here on the list has an invalid framebuffer, so the clear and the draw that follow have
    // nothing to render to.
    list.setFramebuffer(bad.framebuffer.get());
    list.clearColor(0, {});
    Fill(list, pipeline.get(), kRed);
    list.barrier(RenderBarrierStages::COPY, buffer.get());
    list.barrier(RenderBarrierStages::COPY, bad.color.get(), RenderTextureLayout::COPY_SOURCE);
    list.copyTexture(good.color.get(), bad.color.get());
    list.copyTextureRegion(
        RenderTextureCopyLocation::Subresource(good.color.get()),
        RenderTextureCopyLocation::PlacedFootprint(buffer.get(), {}, 1, 1, 1, 1));
    list.resetQueryPool(queries.get(), 0, 1);
    list.writeTimestamp(queries.get(), 0);
    // No compute pipeline has been set on this list, so there is nothing to dispatch.
    list.dispatch(1, 1, 1);
  });
  queries->queryResults();
  EXPECT_THAT(gpu_.ReadPixels(*good.color), ElementsAre(kGreen));
}

TEST_F(RhiFailure, RefusesUnsoundPipelines) {
  using Desc = RenderGraphicsPipelineDesc;
  const RenderDescriptorRange unknown = {RenderDescriptorRangeType::UNKNOWN};
  const auto bad_layout = Layout({{&unknown, 1}});
  const auto bad_shader = device_.createShader(nullptr, 0);
  const RenderInputElement no_format = {.format = RenderFormat{200}};
  // Each entry spoils one thing in a copy of the sound description. The last four only switch on a
  // state whose values are already bad there, so they show that the values are checked as soon as
  // the state is in use.
  const std::function<void(Desc&)> faults[] = {
      [&](Desc& d) { d.pipelineLayout = bad_layout.get(); },
      [&](Desc& d) { d.pixelShader = bad_shader.get(); },
      [&](Desc& d) { d.inputElements = &no_format, d.inputElementCount = 1; },
      [](Desc& d) { d.renderTargetCount = 9; },
      [](Desc& d) { d.renderTargetFormat[0] = RenderFormat::BC1_UNORM; },
      [](Desc& d) { d.depthTargetFormat = RenderFormat::R32_FLOAT; },
      [](Desc& d) { d.multisampling.sampleCount = 5; },
      [](Desc& d) { d.multisampling.sampleCount = 64; },
      [](Desc& d) { d.primitiveTopology = RenderPrimitiveTopology{7}; },
      [](Desc& d) { d.cullMode = RenderCullMode{4}; },
      [](Desc& d) { d.depthEnabled = true; },
      [](Desc& d) { d.stencilEnabled = true; },
      [](Desc& d) { d.logicOpEnabled = true; },
      [](Desc& d) { d.renderTargetBlend[0].blendEnabled = true; }};

  // Fills the disabled states with values that would be refused if enabled. That this description
  // is accepted also proves that each refusal below comes from its one fault.
  Desc sound = FlatDesc(kDepthStencil);
  sound.depthFunction = {};
  sound.stencilBackFace.failOp = RenderStencilOp{9};
  sound.logicOp = {};
  sound.renderTargetBlend[0].dstBlendAlpha = RenderBlendFactor{18};
  EXPECT_NE(device_.createGraphicsPipeline(sound), nullptr) << "disabled state may hold anything";
  for (const auto& fault : faults) {
    Desc desc = sound;
    fault(desc);
    // The pointer difference is the index of the fault in the array, from 0, as lambdas have no
    // name to print.
    EXPECT_EQ(device_.createGraphicsPipeline(desc), nullptr) << "fault " << &fault - faults;
  }
  EXPECT_EQ(device_.createComputePipeline({layout_.get(), bad_shader.get()}), nullptr);
}

TEST_F(RhiFailure, RefusesUnsoundResources) {
  // Each description departs from the default in the named fields only. For example, a width of 8
  // allows the levels 8, 4, 2 and 1, so a fifth mip level is one too many.
  const RenderTextureDesc textures[] = {{.dimension = {}},
                                        {.width = 1 << 20},
                                        {.depth = 2},
                                        {.width = 8, .mipLevels = 5},
                                        {.arraySize = 1 << 20},
                                        {.multisampling = {3}},
                                        {.multisampling = {64}},
                                        {.format = RenderFormat{76}},
                                        {.flags = RenderTextureFlags::CUBE},
                                        {.flags = RenderTextureFlags::DEPTH_TARGET}};
  for (const auto& desc : textures) {
    EXPECT_FALSE(device_.createTexture(desc)->isValid()) << "texture " << &desc - textures;
  }
  // The default description itself is sound, which makes the refusals above meaningful. The view
  // below asks for a second mip level, as slices count from 0.
  const auto texture = device_.createTexture({});
  EXPECT_FALSE(texture->createTextureView({.mipSlice = 1})->isValid());
  EXPECT_FALSE(device_.createFramebuffer({.colorAttachmentCount = 9})->isValid());

  // The same comparison function is accepted while comparison is off and refused in the next line,
  // where it is on.
  EXPECT_TRUE(device_.createSampler({.comparisonFunc = {}, .borderColor = {}})->isValid());
  EXPECT_FALSE(device_.createSampler({.comparisonFunc = {}, .comparisonEnabled = true})->isValid());
  EXPECT_FALSE(device_.createSampler({.addressV = RenderTextureAddressMode{6}})->isValid());

  // SPIR-V is a sequence of four-byte words behind a five-word header. The first size is no
  // multiple of four, the second call keeps a whole number of words but does not start at the
  // magic number, and the third has one word, less than a header.
  EXPECT_FALSE(device_.createShader(kFlatFrag, sizeof kFlatFrag - 1)->isValid());
  EXPECT_FALSE(device_.createShader(kFlatFrag + 1, sizeof kFlatFrag - 4)->isValid());
  EXPECT_FALSE(device_.createShader(kFlatFrag, 4)->isValid());

  const RenderDescriptorRange table = {RenderDescriptorRangeType::TEXTURE, 100};
  // The range declares 100 descriptors, but this set is made with 10 of them. The bound for writes
  // is the set's own, so index 9 is the last one accepted and 10 is refused.
  const auto set = device_.createDescriptorSet({&table, 1, true, 10});
  const auto write = [&](uint32_t index) {
    return StderrOf([&] { set->setTexture(index, texture.get(), RenderTextureLayout::GENERAL); });
  };
  EXPECT_EQ(write(9), "");
  EXPECT_THAT(write(10), HasSubstr("Refused descriptor write"));

  // Vulkan writes neither input attachments nor dynamic buffers while their set is bound.
  using enum RenderDescriptorRangeType;
  const std::pair<RenderDescriptorRangeType, bool> tables[] = {
      {SAMPLER, true},           {CONSTANT_BUFFER, true},
      {FORMATTED_BUFFER, true},  {STORAGE_RAW_BUFFER, true},
      {INPUT_ATTACHMENT, false}, {DYNAMIC_CONSTANT_BUFFER, false}};
  for (const auto& [type, allowed] : tables) {
    const RenderDescriptorRange range = {type, 16};
    EXPECT_EQ(device_.createDescriptorSet({&range, 1, true, 16})->isValid(), allowed)
        << "table of type " << static_cast<int>(type);
    // Nor may a dynamic buffer sit in any range of a set with a table.
    const RenderDescriptorRange before_table[] = {{type, 1, 0}, {TEXTURE, 16, 1}};
    // Here the type sits in an ordinary range at binding 0 and the table of textures follows at
    // binding 1. An input attachment, refused as a table above, is allowed in this place, since
    // only the table is written while bound.
    EXPECT_EQ(device_.createDescriptorSet({before_table, 2, true, 16})->isValid(),
              type != DYNAMIC_CONSTANT_BUFFER)
        << "type " << static_cast<int>(type) << " before a table";
  }

  EXPECT_FALSE(device_.getCapabilities().raytracing);
  EXPECT_EQ(StderrOf([&] { EXPECT_EQ(device_.createRaytracingPipeline({}, nullptr), nullptr); }),
            "Ray tracing is not supported.\n");
}

TEST(RhiDevice, IsStillMadeWithoutOptionalFeaturesOrWithADamagedCache) {
  sarn::test::ValidateVulkan();
  const auto vulkan = CreateVulkanInterface();
  ASSERT_NE(vulkan, nullptr);
  // Writes nothing, so the caller's structures keep what they held before the call and no optional
  // feature is reported.
  const Swapped features(vkGetPhysicalDeviceFeatures2, [](VkPhysicalDevice, auto*) {});
  SetVulkanPipelineCacheData(std::vector<uint8_t>(100, 0xAB));
  std::unique_ptr<RenderDevice> device;
  // Three troubles at once, and none may print or prevent the device: no features, an adapter name
  // that matches nothing, and cache data that is only a repeated byte.
  EXPECT_EQ(StderrOf([&] { device = vulkan->createDevice("no such adapter"); }), "");
  ASSERT_NE(device, nullptr);
  // Even a cache without pipelines has a header to return, so data here means that the device went
  // on with a usable cache.
  EXPECT_FALSE(GetVulkanPipelineCacheData(device.get()).empty());
  EXPECT_FALSE(device->getCapabilities().descriptorIndexing);

  const RenderDescriptorRange table = {RenderDescriptorRangeType::TEXTURE, 100};
  const RenderDescriptorSetDesc bindless = {&table, 1, true, 100};
  // Without descriptor indexing a table is refused both as a set and as part of a pipeline layout.
  EXPECT_FALSE(device->createDescriptorSet(bindless)->isValid());
  EXPECT_FALSE(device->createPipelineLayout({nullptr, 0, &bindless, 1})->isValid());
  const auto buffer =
      device->createBuffer({16, RenderHeapType::UPLOAD, RenderBufferFlags::CONSTANT});
  EXPECT_TRUE(buffer->isValid());
  // The buffer is valid and still has no address: 0 is the answer of a device without that
  // feature, not only of a failed buffer.
  EXPECT_EQ(buffer->getDeviceAddress(), 0);
}

// As phones are. Validation objects to any use of what is missing.
TEST(RhiDevice, KeepsWithinTheFeaturesAndLimitsOfASmallAdapter) {
  sarn::test::ValidateVulkan();
  const auto vulkan = CreateVulkanInterface();
  ASSERT_NE(vulkan, nullptr);
  static PFN_vkGetPhysicalDeviceFeatures2 query;
  query = vkGetPhysicalDeviceFeatures2;
  const Swapped fewer(vkGetPhysicalDeviceFeatures2, [](VkPhysicalDevice adapter, auto* all) {
    // The real query must come first, as it would overwrite anything cleared before it.
    query(adapter, all);
    all->features.multiViewport = all->features.depthClamp = VK_FALSE;
    all->features.samplerAnisotropy = VK_FALSE;
    // The caller chains the structures it wants filled, in any order, so each is recognised by its
    // sType before the cast.
    for (auto* it = static_cast<VkBaseOutStructure*>(all->pNext); it; it = it->pNext) {
      if (it->sType == VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_INDEX_TYPE_UINT8_FEATURES_KHR) {
        reinterpret_cast<VkPhysicalDeviceIndexTypeUint8FeaturesKHR*>(it)->indexTypeUint8 = false;
      }
      if (it->sType != VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DESCRIPTOR_INDEXING_FEATURES) continue;
      auto* indexing = reinterpret_cast<VkPhysicalDeviceDescriptorIndexingFeatures*>(it);
      // Only the two storage features go. Tables of textures keep theirs, which is why the storage
      // tables below are refused and the texture table is still made.
      indexing->descriptorBindingStorageImageUpdateAfterBind = VK_FALSE;
      indexing->descriptorBindingStorageBufferUpdateAfterBind = VK_FALSE;
    }
  });
  const auto device = vulkan->createDevice();
  ASSERT_NE(device, nullptr);

  // Asks for more than this adapter gives, both in bias and in anisotropy. The sampler must still
  // be made, with values that the validation layer accepts.
  EXPECT_TRUE(device->createSampler({.mipLODBias = -99, .anisotropyEnabled = true})->isValid());
  for (const auto type : {RenderDescriptorRangeType::STORAGE_TEXTURE,
                          RenderDescriptorRangeType::STORAGE_STRUCTURED_BUFFER}) {
    const RenderDescriptorRange storage = {type, 8};
    EXPECT_FALSE(device->createDescriptorSet({&storage, 1, true, 8})->isValid());
  }
  const RenderDescriptorRange textures = {RenderDescriptorRangeType::TEXTURE, 8};
  EXPECT_TRUE(device->createDescriptorSet({&textures, 1, true, 8})->isValid());

  const RenderPushConstantRange push = {.size = 32};
  const auto layout = device->createPipelineLayout({&push, 1});
  const auto shader = device->createShader(kCoverVert, sizeof kCoverVert);
  // Turning depth clipping off relies on depthClamp, which was taken away above. The pipeline must
  // be made all the same.
  const RenderGraphicsPipelineDesc two_targets = {
      .pipelineLayout = layout.get(),
      .vertexShader = shader.get(),
      .depthClipEnabled = false,
      .renderTargetFormat = {RenderFormat::R8_UNORM, RenderFormat::R8_UNORM},
      .renderTargetCount = 2};
  EXPECT_NE(device->createGraphicsPipeline(two_targets), nullptr);
  const auto queue = device->createCommandQueue(RenderCommandListType::DIRECT);
  const auto list = queue->createCommandList();
  const RenderViewport viewports[] = {{.width = 1, .height = 1}, {.width = 1, .height = 1}};
  const RenderRect scissors[2] = {};
  const auto indices =
      device->createBuffer({16, RenderHeapType::DEFAULT, RenderBufferFlags::INDEX});
  const RenderIndexBufferView bytes = {{indices.get()}, 16, RenderFormat::R8_UINT};
  list->begin();
  // Without multiViewport a command may set just one viewport and one scissor, so passing two on
  // to Vulkan would be a validation error.
  list->setViewports(viewports, 2);
  list->setScissors(scissors, 2);
  EXPECT_EQ(StderrOf([&] { list->setIndexBuffer(&bytes); }),
            "Refused index buffer: the device has no 8-bit indices.\n");
  list->end();
}

// Limits that the software adapter always meets; the caller decides what a device without them
// is good for.
TEST(RhiDevice, ReportsFewDescriptorSetsAndAQueueWithoutTimestamps) {
  sarn::test::ValidateVulkan();
  const auto vulkan = CreateVulkanInterface();
  ASSERT_NE(vulkan, nullptr);
  {
    // This device lives only inside the block and sees the real limits. It shows that the values
    // found after the swap come from the swap.
    const auto device = vulkan->createDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_GE(device->getCapabilities().maxBoundDescriptorSets, 5u);
    EXPECT_TRUE(device->getCapabilities().timestamps);
  }
  static PFN_vkGetPhysicalDeviceProperties properties;
  static PFN_vkGetPhysicalDeviceQueueFamilyProperties families;
  properties = vkGetPhysicalDeviceProperties;
  families = vkGetPhysicalDeviceQueueFamilyProperties;
  const Swapped four_sets(vkGetPhysicalDeviceProperties, [](VkPhysicalDevice adapter, auto* all) {
    properties(adapter, all);
    all->limits.maxBoundDescriptorSets = 4;
  });
  const Swapped untimed(vkGetPhysicalDeviceQueueFamilyProperties,
                        [](VkPhysicalDevice adapter, uint32_t* count, auto* all) {
                          families(adapter, count, all);
                          // Vulkan lists are usually read in two calls, the first with a null
                          // array to get the count. Only the second has entries to change, and by
                          // then count holds how many were written.
                          for (uint32_t i = 0; all && i < *count; ++i) {
                            // Zero valid bits is how Vulkan says that a queue family cannot write
                            // timestamps.
                            all[i].timestampValidBits = 0;
                          }
                        });
  const auto device = vulkan->createDevice();
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->getCapabilities().maxBoundDescriptorSets, 4u);
  EXPECT_FALSE(device->getCapabilities().timestamps);
}

TEST(RhiDevice, IsNullWithoutAnAllocator) {
  sarn::test::ValidateVulkan();
  const auto vulkan = CreateVulkanInterface();
  ASSERT_NE(vulkan, nullptr);
  // Without this entry point the allocator cannot be made. The code in the message is -3,
  // VK_ERROR_INITIALIZATION_FAILED, unlike the -2 of kOutOfMemory.
  const Swapped missing(vkGetPhysicalDeviceMemoryProperties2, nullptr);
  EXPECT_EQ(StderrOf([&] { EXPECT_EQ(vulkan->createDevice(), nullptr); }),
            "vmaCreateAllocator failed with error code 0xFFFFFFFD.\n");
}

// Mapped memory is never flushed, so only coherent memory may be mapped.
TEST(RhiDevice, MapsOnlyCoherentMemory) {
  sarn::test::ValidateVulkan();
  const auto vulkan = CreateVulkanInterface();
  ASSERT_NE(vulkan, nullptr);
  static PFN_vkGetPhysicalDeviceMemoryProperties query;
  query = vkGetPhysicalDeviceMemoryProperties;
  const Swapped incoherent(
      vkGetPhysicalDeviceMemoryProperties, [](VkPhysicalDevice adapter, auto* memory) {
        query(adapter, memory);
        // The array has a fixed size and only the first memoryTypeCount entries are filled, hence
        // the span.
        for (VkMemoryType& type : std::span(memory->memoryTypes, memory->memoryTypeCount)) {
          type.propertyFlags &= ~VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
        }
      });
  const auto device = vulkan->createDevice();
  ASSERT_NE(device, nullptr);
  // Both heaps are meant for mapping, so they find no fitting memory type now. Creation has to
  // fail rather than settle for memory that needs flushing.
  for (const RenderHeapType heap : {RenderHeapType::UPLOAD, RenderHeapType::READBACK}) {
    std::unique_ptr<RenderBuffer> buffer;
    EXPECT_THAT(StderrOf([&] { buffer = device->createBuffer({256, heap}); }),
                HasSubstr("vmaCreateBuffer failed"));
    EXPECT_FALSE(buffer->isValid());
  }
  // A buffer that is not mapped does not need coherent memory, so the default heap still works on
  // the same device.
  EXPECT_TRUE(device->createBuffer({256, RenderHeapType::DEFAULT})->isValid());
}

TEST(RhiDevice, IsNullWhenTheDriverRefuses) {
  sarn::test::ValidateVulkan();
  const auto vulkan = CreateVulkanInterface();
  ASSERT_NE(vulkan, nullptr);
  // The adapter has been found by now and only the last step fails. The caller gets null and one
  // message, not a half-made device.
  const Swapped create(vkCreateDevice, kOutOfMemory);
  EXPECT_EQ(StderrOf([&] { EXPECT_EQ(vulkan->createDevice(), nullptr); }),
            "vkCreateDevice failed with error code 0xFFFFFFFE.\n");
}

}  // namespace
}  // namespace rhi
