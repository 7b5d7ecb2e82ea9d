// Input: a SPIR-V module, as words or as assembly text with numeric ids.
#include "launcher/shaders/lower_int64.h"

#include <random>
#include <spirv-tools/libspirv.hpp>

#include "fuzz/fuzz.h"
#include "support/bytes.h"
#include "support/text.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

namespace sarn::fuzz {
namespace {

using Words = std::vector<uint32_t>;

constexpr uint32_t kMagic = 0x07230203;
constexpr size_t kHeaderWords = 5;
constexpr uint32_t kOpTypeInt = 21;

bool DeclaresInt64(const Words& words) {
  // The first word of an instruction has its length in words in the high half and its opcode in
  // the low half: 0x00040015 is an OpTypeInt of four words, whose third is the width. A length of
  // 0 would keep the loop in place, so this relies on a well-formed module.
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
  // For a module that was invalid from the start, it is enough that the lowering came back.
  if (!tools.Validate(original)) return;
  SARN_REQUIRE(!DeclaresInt64(words));
  // Set after the original was validated, because errors in that one are expected and must not
  // become findings.
  tools.SetMessageConsumer([](spv_message_level_t level, auto, auto, const char* message) {
    if (level <= SPV_MSG_ERROR) Fail(__FILE__, __LINE__, message);
  });
  SARN_REQUIRE(tools.Validate(words));
}

bool IsBinary(Bytes input) {
  return input.size() >= 4 && LoadLittle<uint32_t>(&input[0]) == kMagic;
}

// Changed bytes seldom leave a valid module. This replaces one id, opcode or number by another.
std::string WithOneWordReplaced(std::string text, std::minstd_rand& random) {
  static const std::vector<std::string_view> opcodes = Split(
      "OpIAdd OpISub OpIMul OpUDiv OpShiftLeftLogical OpBitwiseOr OpIEqual OpULessThan OpNot "
      "OpSNegate OpUConvert OpSConvert OpBitcast OpCopyObject OpConvertUToPtr OpSpecConstant",
      ' ');
  // Mostly in the second half, where the function is.
  const size_t from = text.size() - 1 - random() % (text.size() / (1 + random() % 4) + 1);
  // If no separator follows, npos + 1 wraps to 0 and the first word is replaced.
  const size_t start = text.find_first_of(" \n", from) + 1;
  const size_t length = text.find_first_of(" \n", start) - start;
  if (text[start] == '%') return text.replace(start, length, "%" + std::to_string(random() % 28));
  if (text[start] == 'O') return text.replace(start, length, opcodes[random() % opcodes.size()]);
  // A power of two or one less, to land on the edges of integer widths: a shift of 32 gives
  // 4294967296 or 4294967295.
  return text.replace(start, length, std::to_string((1ull << random() % 64) - random() % 2));
}

}  // namespace

void Fuzz(Bytes input) {
  spvtools::SpirvTools tools(SPV_ENV_VULKAN_1_1);
  Words words(input.size() / sizeof(uint32_t));
  for (size_t i = 0; i < words.size(); ++i) words[i] = LoadLittle<uint32_t>(&input[4 * i]);
  if (!IsBinary(input)) {
    const std::string text(AsText(input));
    std::string lowered;
    // Tried even on text that does not assemble. The result is not looked at, so what counts is
    // that the call returns.
    adreno::LowerInt64Text(text, lowered, nullptr);
    if (!tools.Assemble(text, &words)) return;
  }
  CheckLowering(tools, words);
}

}  // namespace sarn::fuzz

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size,
                                          unsigned seed) {
  using namespace sarn::fuzz;
  std::minstd_rand random(seed);
  // Binary modules and about a quarter of the texts go to libFuzzer's own mutation.
  if (IsBinary({data, size}) || random() % 4 == 0) return LLVMFuzzerMutate(data, size, max_size);
  const std::string text = WithOneWordReplaced(std::string(AsText({data, size})), random);
  // Cuts the text at max_size and returns the length written, which is the new size.
  return text.copy(reinterpret_cast<char*>(data), max_size);
}
