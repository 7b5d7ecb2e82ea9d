// A backend on a validated device, driven as the renderer drives it. Target sarn_test_backend.
//
//   BackendHarness harness({.host = GetParam()});
//   PacketBuilder frame;
//   frame.SetShaders(harness.SolidShaders());
//   frame.Clear(kClearColor, kBlack);
//   frame.FillRect({8, 8, 40, 24}, kRed);
//   EXPECT_EQ(harness.Show(frame).RectOf(kRed), (Rect{8, 8, 40, 24}));
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "native/backend/backend.h"
#include "platform/defaults.h"
#include "tests/native/backend/support/guest_heap.h"
#include "tests/native/backend/support/packet_builder.h"
#include "tests/native/backend/support/picture.h"
#include "tests/native/backend/support/spy_device.h"
#include "tests/support/gpu.h"
#include "tests/support/scoped_cvar.h"
#include "tests/support/temp_folder.h"

namespace sarn::test {

// Runs a TEST_P suite of testing::TestWithParam<platform::Host> with each host's defaults.
#define SARN_FOR_BOTH_HOSTS(suite)                                                         \
  INSTANTIATE_TEST_SUITE_P(                                                                \
      , suite,                                                                             \
      testing::Values(::sarn::platform::Host::kWindows, ::sarn::platform::Host::kAndroid), \
      [](const auto& host) { return host.index == 0 ? "Windows" : "Android"; })

class BackendHarness : private native::BackendClient {
 public:
  struct Options {
    // Whose defaults the settings start from. Unless `cvars` says otherwise, sarn_native is "on"
    // and pipelines are made at once.
    platform::Host host = platform::Host::kWindows;
    std::map<std::string, std::string> cvars;
    bool color_input_attachments = false;  // In-pass resolves need it.
    // Of everything but sampling, which the layer cannot follow through a bindless array.
    bool check_synchronization = false;
    // Runs before the backend's Init().
    std::function<void(SpyDevice&)> prepare_device;
  };
  struct QueryResult {
    uint32_t query;
    uint32_t serial;
    uint64_t samples;
    bool operator==(const QueryResult&) const = default;
  };
  // Records more into the frame's list after Execute(), given the presented descriptor.
  using AfterExecute = std::function<void(rhi::RenderCommandList&, uint32_t descriptor)>;

  BackendHarness() : BackendHarness(Options{}) {}
  explicit BackendHarness(const Options& options);
  ~BackendHarness() override;

  // Whether Init() succeeded; without `prepare_device` a failure throws instead.
  bool initialized() const { return initialized_; }
  native::Backend& backend() { return *backend_; }
  native::FrameStats stats() const { return backend_->LastStats(); }
  Gpu& gpu() { return *gpu_; }
  SpyDevice& device() { return *device_; }
  GuestHeap& guest() { return guest_; }
  // The current and base folder; the SPIR-V folder is "spirv" in it.
  const std::filesystem::path& folder() const { return folder_.path(); }
  // Until the harness goes.
  void SetCvar(const std::string& name, const std::string& value) {
    cvars_.emplace_front(name, value);
  }

  // Shaders in the language of docs/guest-shaders.md. The backend lists its folder at its first
  // draw, so install them all before that.
  Shaders Install(const std::string& vertex, const std::string& pixel);
  // With a vertex shader that passes iPosition0, iTexCoord0 and iColor0 on.
  Shaders Install(const std::string& pixel);
  // For PacketBuilder::FillRect, and for DrawRect with the texture of slot 0.
  Shaders SolidShaders() { return Install("oC0 = c0;"); }
  Shaders TexturedShaders() { return Install("oC0 = tfetch2D(0, iTexCoord0.xy);"); }

  // Zeroed guest memory for a texture, such as a resolve's destination.
  game::FetchConstant NewTexture(const game::TextureDesc& desc);

  // Executes the packet in the next slot and leaves it in flight; that slot's previous frame is
  // completed first. A packet numbered 0 gets the next number. Returns the texture to present.
  rhi::RenderTexture* Submit(native::FramePacket& packet, const AfterExecute& after = {});
  // Waits for the frames in flight and completes them.
  void Finish();
  // Submit() and Finish(), then the presented texture, which has 8:8:8:8 texels.
  Picture Run(native::FramePacket& packet);
  // Run() after a resolve of colour target 0 into a front buffer of this size; restarts the
  // builder.
  Picture Show(PacketBuilder& builder, uint32_t width = 1280, uint32_t height = 720);
  Picture Read(rhi::RenderTexture& texture, float scale = 1);

  // Calls `execute` with the list that the backend is to record onto.
  using Execute = std::function<void(rhi::RenderCommandList&)>;
  std::function<void(rhi::RenderCommandList& real, const Execute& execute)> around_execute =
      [](rhi::RenderCommandList& real, const Execute& execute) { execute(real); };

  // Runs after each draw is recorded, in the middle of the frame: what it changes, such as a
  // setting, takes effect from the next draw on.
  std::function<void(uint32_t draws_recorded)> after_draw;

  // What the backend told its client, and what the client offers it.
  std::vector<uint32_t> draws_recorded;
  std::vector<QueryResult> query_results;
  std::optional<native::FontAtlas> font_atlas;
  uint32_t font_descriptor = 0;

 private:
  struct Slot {
    std::unique_ptr<rhi::RenderCommandList> list;
    std::unique_ptr<rhi::RenderCommandFence> fence;
    bool in_flight = false;
  };

  void DrawsRecorded(uint32_t count) override {
    draws_recorded.push_back(count);
    if (after_draw) after_draw(count);
  }
  void PublishQueryResult(uint32_t query, uint32_t serial, uint64_t samples) override {
    query_results.push_back({query, serial, samples});
  }
  std::optional<native::FontAtlas> TakeFontAtlas() override { return font_atlas; }
  void SetFontTexture(uint32_t descriptor) override;

  void ApplyDefaults(platform::Host host);
  void Complete(uint32_t slot);

  TempWorkingFolder folder_;
  GuestHeap guest_;
  std::list<ScopedCvar> cvars_;  // The newest first, so that they are undone in order.
  std::unique_ptr<Gpu> gpu_;
  std::unique_ptr<SpyDevice> device_;
  std::array<Slot, 2> slots_;
  std::unique_ptr<native::Backend> backend_;
  bool initialized_ = false;
  uint64_t frames_ = 0;
  std::map<std::pair<uint32_t, uint32_t>, game::FetchConstant> front_buffers_;
};

}  // namespace sarn::test
