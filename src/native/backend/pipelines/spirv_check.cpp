/*
 * Checks the structure of a SPIR-V module and returns the first fault as text, or nothing if it
 * passes. The header words are tested first; then one walk over the instructions checks their
 * lengths, pairs function starts with ends and notes the entry point. What the walk gathered is
 * judged after it, against the expected stage and name. Instructions of other kinds are stepped
 * over without a look at their operands.
 */
#include "native/backend/pipelines/spirv_check.h"

#include "support/bytes.h"

namespace sarn::native {
namespace {

constexpr uint32_t kMagic = 0x07230203;
constexpr size_t kHeaderWords = 5;

// Opcodes and execution models, as SPIR-V numbers them.
constexpr uint32_t kOpEntryPoint = 15;
constexpr uint32_t kOpFunction = 54;
constexpr uint32_t kOpFunctionEnd = 56;
constexpr uint32_t kVertexModel = 0;
constexpr uint32_t kFragmentModel = 4;

// The words of an entry point: the model, the function, then its name as a NUL-terminated string.
constexpr size_t kEntryPointNameWord = 3;

// The first word of an instruction: 0x0005000F is opcode 15 with a length of 5 words, this one
// included.
struct Instruction {
  uint32_t word;
  uint32_t Opcode() const { return Bits<0, 16>(word); }
  uint32_t WordCount() const { return Bits<16, 16>(word); }
};

// Empty without a NUL, which could leave a driver reading past the string.
std::string_view NameAt(std::span<const uint8_t> words) {
  // The view points into the module's own bytes and is valid only as long as they are.
  const std::string_view text(reinterpret_cast<const char*>(words.data()), words.size());
  const size_t end = text.find('\0');
  return end == text.npos ? std::string_view() : text.substr(0, end);
}

}  // namespace

std::optional<std::string_view> SpirvModuleFault(std::span<const uint8_t> code, ShaderStage stage) {
  if (code.empty()) return "empty";
  if (code.size() % 4 != 0 || code.size() < kHeaderWords * 4) return "not a whole number of words";
  const auto word = [&](size_t index) { return LoadLittle<uint32_t>(&code[index * 4]); };
  const size_t words = code.size() / 4;
  if (word(0) != kMagic) return "no SPIR-V magic";
  const uint32_t version = word(1);
  // The version has its major number in bits 16 to 23 and its minor in bits 8 to 15, with the
  // outer bytes zero: 1.3 is 0x00010300.
  if (Bits<0, 8>(version) != 0 || Bits<24, 8>(version) != 0 || version < 0x00010000 ||
      version > kNewestSpirvVersion) {
    return "unknown version";
  }
  // Ids lie above 0 and below the bound, so a bound of 0 is malformed. Word 2, the generator, is
  // not checked.
  if (word(3) == 0 || word(3) > kMostSpirvIds) return "id bound out of range";
  if (word(4) != 0) return "unknown schema";

  uint32_t entry_points = 0;
  uint32_t model = 0;
  std::string_view entry_point_name;
  bool in_function = false;
  uint32_t last_opcode = 0;
  for (size_t at = kHeaderWords; at < words;) {
    const Instruction instruction{word(at)};
    // A length of 0 would keep the walk on the same word for ever. Comparing with the words left,
    // not with a sum, cannot overflow, and it keeps the operand reads below inside the module.
    if (instruction.WordCount() == 0 || instruction.WordCount() > words - at) {
      return "instructions run past the end";
    }
    switch (instruction.Opcode()) {
      case kOpEntryPoint:
        // With at least 4 words the name has at least one, and the subtraction below cannot wrap.
        if (instruction.WordCount() < 4) return "short entry point";
        ++entry_points;
        model = word(at + 1);
        // For a 5-word entry point at word 5, the name starts at byte 32 and may take 8 bytes,
        // just enough for "main" and its NUL padding. Interface ids may follow the name; NameAt()
        // stops before them.
        entry_point_name = NameAt(code.subspan(
            (at + kEntryPointNameWord) * 4, (instruction.WordCount() - kEntryPointNameWord) * 4));
        break;
      case kOpFunction:
        if (in_function) return "function inside a function";
        in_function = true;
        break;
      case kOpFunctionEnd:
        if (!in_function) return "function end outside a function";
        in_function = false;
        break;
    }
    last_opcode = instruction.Opcode();
    at += instruction.WordCount();
  }
  if (in_function) return "unfinished function";
  // Function definitions come last, and an entry point needs one.
  if (last_opcode != kOpFunctionEnd) return "does not end with a function";
  if (entry_points != 1) return "not one entry point";
  // The walk keeps the model and name of the last entry point, which is enough because the count
  // is known to be one by now.
  if (model != (stage == ShaderStage::kVertex ? kVertexModel : kFragmentModel)) {
    return "entry point of another stage";
  }
  if (entry_point_name != kSpirvEntryPoint) return "entry point not named main";
  return std::nullopt;
}

}  // namespace sarn::native
