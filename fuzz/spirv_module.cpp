// Input: one byte whose lowest bit names the stage (1: pixel), then a .spv file.
#include "fuzz/fuzz.h"
#include "native/backend/pipelines/spirv_check.h"

namespace sarn::fuzz {

using native::ShaderStage;

void Fuzz(Bytes input) {
  if (input.empty()) return;
  const ShaderStage stage = input[0] % 2 ? ShaderStage::kPixel : ShaderStage::kVertex;
  const Bytes module = input.subspan(1);
  if (native::SpirvModuleFault(module, stage)) return;
  // One entry point: it is of one stage alone.
  SARN_REQUIRE(native::SpirvModuleFault(
      module, stage == ShaderStage::kPixel ? ShaderStage::kVertex : ShaderStage::kPixel));
  // Its last instruction ends a function exactly at its end: without its last word it is unfit.
  SARN_REQUIRE(native::SpirvModuleFault(module.first(module.size() - 4), stage));
}

}  // namespace sarn::fuzz
