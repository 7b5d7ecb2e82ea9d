// Input: a SPIR-V module, as words or as assembly text with numeric ids.
#include "launcher/shaders/lower_int64.h"

#include <spirv-tools/libspirv.hpp>

#include "fuzz/fuzz.h"
#include "support/bytes.h"

namespace sarn::fuzz {
namespace {

using Words = std::vector<uint32_t>;

constexpr uint32_t kMagic = 0x07230203;
constexpr size_t kHeaderWords = 5;
constexpr uint32_t kOpTypeInt = 21;

bool DeclaresInt64(const Words& words) {
  for (size_t at = kHeaderWords; at < words.size(); at += Bits<16, 16>(words[at])) {
    if (Bits<0, 16>(words[at]) == kOpTypeInt && words[at + 2] == 64) return true;
  }
  return false;
}

void CheckLowering(spvtools::SpirvTools& tools, const Words& original) {
  Words words = original;
  std::string error;
  if (!adreno::LowerInt64(words, &error)) {
    SARN_REQUIRE(words == original && !error.empty());
    return;
  }
  if (!tools.Validate(original)) return;
  SARN_REQUIRE(!DeclaresInt64(words));
  tools.SetMessageConsumer([](spv_message_level_t level, auto, auto, const char* message) {
    if (level <= SPV_MSG_ERROR) Fail(__FILE__, __LINE__, message);
  });
  SARN_REQUIRE(tools.Validate(words));
}

}  // namespace

void Fuzz(Bytes input) {
  spvtools::SpirvTools tools(SPV_ENV_VULKAN_1_1);
  Words words(input.size() / sizeof(uint32_t));
  for (size_t i = 0; i < words.size(); ++i) words[i] = LoadLittle<uint32_t>(&input[4 * i]);
  if (words.empty() || words[0] != kMagic) {
    const std::string text(AsText(input));
    std::string lowered;
    adreno::LowerInt64Text(text, lowered, nullptr);
    if (!tools.Assemble(text, &words)) return;
  }
  CheckLowering(tools, words);
}

}  // namespace sarn::fuzz
