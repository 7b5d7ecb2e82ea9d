// Input: the choices of a FrameWriter. Its frames go through a backend with the defaults of the
// host SARN_FUZZED_HOST, on a validated device.
//
// A backend takes too long to start for each input to have its own. So a finding may also need the
// inputs before it: if its file alone passes, run the fuzzer again with the seed that it printed.
#include <volk.h>

#include "fuzz/frames/frame_writer.h"
#include "fuzz/validation.h"
#include "tests/native/backend/support/backend_harness.h"

namespace sarn::fuzz {
namespace {

constexpr platform::Host kHost = platform::Host::SARN_FUZZED_HOST;
constexpr uint32_t kInputsPerBackend = 40;  // Its targets and pipelines only grow in number.
constexpr uint32_t kMostFrames = 4;

// Settings that choose between two ways to do the same, and may change between frames.
constexpr const char* kSwitches[] = {
    "colorless",   "compute_resolves", "defer_clears",    "defer_writebacks", "direct_convert",
    "draw_clears", "exact_cache",      "fetch_resolves",  "point_float32",    "resolve_discard",
    "scissor",     "slot_targets",     "check_draw_data", "zero_new_targets"};

// A draw of no instances is validated like any other, but the software device neither compiles
// machine code for it nor spends minutes on its two billion vertices.
void DrawNoInstances() {
  static PFN_vkCmdDraw draw;
  static PFN_vkCmdDrawIndexed draw_indexed;
  draw = std::exchange(vkCmdDraw, [](VkCommandBuffer list, uint32_t count, uint32_t, uint32_t first,
                                     uint32_t instance) { draw(list, count, 0, first, instance); });
  draw_indexed =
      std::exchange(vkCmdDrawIndexed,
                    [](VkCommandBuffer list, uint32_t count, uint32_t, uint32_t first, int32_t base,
                       uint32_t instance) { draw_indexed(list, count, 0, first, base, instance); });
}

class Rig {
 public:
  Rig() {
    DrawNoInstances();
    const test::Shaders solid = harness_.SolidShaders();
    shaders_ = {
        solid,
        {solid.vertex, 0},
        {solid.vertex, /*pixel=*/1},
        harness_.Install("oC0 = tfetch2D(0, iTexCoord0.xy); oC1 = tfetchCube(1, c0.xyz);"),
        harness_.Install("r0 = vfetchIndirect(kPosition0, iVertexId); oPos = r0;", "oC0 = c0;")};
    // Small numbers as indices of either width, and finite ones as floats.
    const std::span<uint8_t> pool = harness_.guest().Bytes(pool_, FrameWriter::kPoolBytes);
    for (size_t at = 3; at < pool.size(); at += 4) pool[at] = at / 4 % 7;
  }

  void Run(Bytes input) {
    Choices choices(input);
    std::list<test::ScopedCvar> settings;
    for (const char* name : kSwitches) {
      const std::string cvar = std::string("sarn_native_") + name;
      const bool is_on = quor::cvar::GetFlagByName(cvar) == "true";
      if (choices.OneIn(8)) settings.emplace_back(cvar, is_on ? "false" : "true");
    }
    if (choices.OneIn(8)) settings.emplace_back("sarn_native_convert_threads", "2");
    FrameWriter writer(choices, harness_.guest(), pool_, shaders_);
    for (uint32_t frame = 0; frame < kMostFrames && choices.AreLeft(); ++frame) {
      harness_.Submit(writer.NextFrame());
    }
    harness_.Finish();
  }

 private:
  test::BackendHarness harness_{{.host = kHost,
                                 .color_input_attachments = kHost == platform::Host::kAndroid,
                                 .check_synchronization = true}};
  uint32_t pool_ = harness_.guest().Allocate(FrameWriter::kPoolBytes);
  std::vector<test::Shaders> shaders_;
};

}  // namespace

void Fuzz(Bytes input) {
  static Rig* rig = nullptr;
  static uint32_t inputs = 0;
  if (inputs++ % kInputsPerBackend == 0) {
    delete rig;
    rig = new Rig;
  }
  rig->Run(input);
  // Registered last, so that it runs while everything that the backend needs is still there.
  [[maybe_unused]] static const int registered = std::atexit([] { delete rig; });
}

}  // namespace sarn::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sarn::fuzz::MakeValidationErrorsFindings();
  return 0;
}
