// Input: "pipelines.bin". Each description that is accepted goes to a validated device.
#include "native/backend/pipelines/warmup_file.h"

#include <algorithm>
#include <random>

#include "fuzz/validation.h"
#include "native/backend/frame/device_objects.h"
#include "tests/standin/tools/guest_shaders.h"
#include "tests/support/gpu.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

namespace sarn::fuzz {
namespace {

using namespace native;

// Members are built in the order they are declared, and Load needs the device, so `gpu_` must stay
// first. The shaders are loaded once and serve every description.
class Device {
 public:
  void Compile(const PipelineDescription& description, bool has_pixel_shader) {
    const PipelineContext context = {.device = &gpu_.device(),
                                     .layout = objects_->pipeline_layout.get(),
                                     .rectlist_gs = objects_->rectlist_gs.get()};
    CreatePipeline(context, description, vertex_.get(), has_pixel_shader ? pixel_.get() : nullptr);
  }

 private:
  std::unique_ptr<rhi::RenderShader> Load(const guest_shader::Shader& shader) {
    const std::vector<uint8_t> spirv =
        test::CompileHlsl(shader.stage, test::TranslateShader(shader));
    return gpu_.device().createShader(spirv.data(), spirv.size(), "main",
                                      rhi::RenderShaderFormat::SPIRV);
  }

  test::Gpu gpu_;
  std::unique_ptr<DeviceObjects> objects_ = DeviceObjects::Create(gpu_.device());
  std::unique_ptr<rhi::RenderShader> vertex_ = Load({test::Stage::kVertex, "oPos = iPosition0;"});
  std::unique_ptr<rhi::RenderShader> pixel_ = Load({test::Stage::kPixel, "oC0 = c0;"});
};

}  // namespace

void Fuzz(Bytes input) {
  // Created on the first input and deliberately never deleted, so that no destructor runs at exit.
  static Device& device = *new Device;
  const WarmupContents contents = ParseWarmupFile(input);
  SARN_REQUIRE(contents.intact_bytes <= input.size());
  // The intact part is a prefix of the input. Parsed alone it must be intact to its very end, or
  // cutting a damaged file there would not settle it.
  const WarmupContents after_cut = ParseWarmupFile(input.first(contents.intact_bytes));
  SARN_REQUIRE(after_cut.intact_bytes == contents.intact_bytes);

  for (const WarmupRecord& record : contents.records) {
    // A record that was read must serialize to bytes that occur somewhere in the input, so parsing
    // neither invents nor alters a field.
    SARN_REQUIRE(!std::ranges::search(input, SerializeRecord(record)).empty());
    const std::optional<PipelineDescription> description = ParseDescription(record.description);
    // A refused description is a valid outcome and skips this record alone.
    if (!description) continue;
    SARN_REQUIRE(SerializeDescription(*description) == record.description);
    // A pixel hash of zero stands for a pipeline without a pixel shader.
    device.Compile(*description, record.pixel_hash != 0);
  }
}

}  // namespace sarn::fuzz

// libFuzzer calls this once before the first input, so the listener is in place when Fuzz creates
// the device.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  sarn::fuzz::MakeValidationErrorsFindings();
  return 0;
}

// Nearly every field is a small number at a fixed place, which the usual mutations move or
// overflow.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size,
                                          unsigned seed) {
  std::minstd_rand random(seed);
  // An empty input has no byte to replace, and `% size` would divide by zero. About a quarter of
  // the rest also get the usual mutations, which can change the length.
  if (size == 0 || random() % 4 == 0) return LLVMFuzzerMutate(data, size, max_size);
  const size_t place = random() % size;
  // Overwrites one byte with a value below 8 or below 64, with even odds. The seed alone decides
  // the random numbers.
  data[place] = random() % (random() % 2 ? 8 : 64);
  return size;
}
